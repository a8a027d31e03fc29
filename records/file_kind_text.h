// Why a name that is not a regular file cannot be opened, told in the same words by every
// file system.
#pragma once

#include <string>

#include "records/file_system.h"

namespace du {

// What a name of kind FileStatus::Kind::kOther holds, where the system tells it.
enum class SpecialFile { kUnknown, kFifo, kSocket, kDevice };

// What the name holds, in the user's terms, as the reason it cannot be opened as a regular
// file: "it is a folder, not a regular file". `special` names a kOther more closely where the
// system tells what it is; it is not read for the other kinds.
std::string WhatItIs(FileStatus::Kind kind, SpecialFile special = SpecialFile::kUnknown);

}  // namespace du
