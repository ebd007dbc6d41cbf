#pragma once
// Fuzz entry point of the editor's commands and their undo, for the
// libFuzzer build (see tests/editor_gui/CMakeLists.txt).
//
// An input is read as
//   byte 0       options: bits 0-1 the selection mode, bit 2 no scrolling
//                past the line end, bit 3 trailing blanks trimmed, bit 4 word
//                wrap, bit 5 overwrite mode, bit 6 no undo grouping, bit 7
//                auto indent off
//   byte 1       the length of the editor's first text (the bytes after the
//                header; bytes 1 to 4 stand for LF, CR LF, CR and a tab)
//   then         commands, two bytes each: the command (out of a list of
//                typing, deleting, moving, selecting, block, clipboard, undo
//                and redo commands) and the character it types or the place
//                it goes to.
//
// After every command caret and block stay inside the text. At the end
// redoing everything reaches the newest text, undoing everything gives back
// the first text exactly and redoing everything the newest one again.
// Aborts on any fault.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
