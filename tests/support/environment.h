// One environment variable set for the life of an object, and put back as it was after.
#pragma once

#include <optional>
#include <string>

namespace pestrel::testing {

class TEnvironment {
 public:
  TEnvironment(const char* name, const std::string& value);
  ~TEnvironment();
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace pestrel::testing
