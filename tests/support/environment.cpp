#include "tests/support/environment.h"

#include <stdlib.h>

#include <cstdlib>

namespace pestrel::testing {

TEnvironment::TEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

TEnvironment::~TEnvironment() {
  if (old_) {
    setenv(name_, old_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

}  // namespace pestrel::testing
