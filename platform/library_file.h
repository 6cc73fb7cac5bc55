#pragma once
#include "platform/dynamic_library.h"

#include <string>
#include <string_view>

namespace platform {

// What a library's file says of itself, judged before the loader is asked
// to map it: the loader maps each loadable segment as its header gives it,
// and a file that holds less than its headers promise is cut off by a fault
// of the process (SIGBUS) when the missing bytes are touched, with no
// reason to give. The judgement reads the file's headers only, each read
// bounded by the file's size:
// - kFile: it cannot be opened and read, or it is no regular file;
// - kNotLibrary: no ELF file, or one of another class, byte order or
//   machine than the running program's, or not a shared object, or a
//   program (a position-independent one is a shared object whose dynamic
//   flags mark it a program);
// - kDamaged: its headers contradict themselves (an ELF version other
//   than 1, program or section headers of another size than their class's,
//   no loadable segment);
// - kCutShort: its identification, its header, its program or section
//   header table, a loadable segment or its dynamic segment runs past the
//   end of the file;
// - kNone: none of these.
LibraryFailure::Kind LibraryFileFault(const std::string& file);

// The same judgement of a library file's bytes held in memory.
LibraryFailure::Kind LibraryBytesFault(std::string_view bytes);

// The judgement of a program the system is to run in this process's place
// (the windowed program): the system maps it as the loader maps a library,
// and a program cut short dies of a fault before any code of it runs. The
// same reads and answers as LibraryFileFault, but for kNotLibrary, which
// here means no program of this system: no ELF file, one of another
// class, byte order or machine, or neither a fixed program nor a shared
// object that says it is a program (its dynamic flags) or names the loader
// that runs it (its interpreter).
LibraryFailure::Kind ProgramFileFault(const std::string& file);
LibraryFailure::Kind ProgramBytesFault(std::string_view bytes);

// The loader (interpreter) a program's headers name, as they give it;
// empty when they name none or the file cannot be read.
std::string ProgramLoader(const std::string& file);

} // namespace platform
