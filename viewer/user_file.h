// The reader's own files in the user's data folder (favourites, reading positions): lines of
// tab-separated fields, read leniently and replaced atomically.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

// A cp1251 text (a base id, an item) as a field: UTF-8, with "\", TAB, CR and LF written as
// "\\", "\t", "\r" and "\n", so that a line holds exactly its fields.
std::string TextField(std::string_view cp1251);
// The reverse: false when the field holds an unknown escape, is not UTF-8, or holds a
// character that cp1251 cannot hold or a zero (which would end an item).
bool ParseTextField(std::string_view field, std::string& cp1251);

// The fields of a line, split at every TAB.
std::vector<std::string_view> SplitFields(std::string_view line);

// The non-empty lines of a file (LF line ends; a CR before the LF is dropped, for a file
// edited elsewhere). Nothing when the file is missing, not a regular file or unreadable.
std::vector<std::string> ReadUserFileLines(const std::string& path);

// Replaces the file atomically; missing folders on its path are made private to the user
// (0700), as the user's data folders are. False, with why in `error`, when that fails.
bool WriteUserFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace pestrel
