#pragma once
// Fuzz entry point of the editor's paste and undo, shared by the libFuzzer
// build (see tests/editor_gui/CMakeLists.txt) and the bounded run of the
// test suite.
//
// An input is read as
//   byte 0       options: bits 0-1 the selection mode, bit 2 no scrolling
//                past the line end, bit 3 trailing blanks trimmed, bit 4 word
//                wrap, bit 5 overwrite mode, bit 6 no undo grouping
//   bytes 1-12   three paste rounds of four bytes each: the line and
//                character the selection starts at and ends at; bit 7 of the
//                first byte leaves the selection out (the caret stands at the
//                start), bits 6-7 of the second byte pick the round's
//                selection mode (3 keeps the one in force), bits 6-7 of the
//                fourth the clipboard's form: 0 another program's text, 1 a
//                private block with the clipboard's first byte as its mode
//                byte, 2 a private block of mode (byte % 3), 3 ends the rounds
//   the rest     the editor's text, a zero byte, the clipboard's text.
// Bytes 1 to 4 of the texts stand for LF, CR LF, a lone CR and a tab; other
// control bytes for a blank. A zero byte inside the clipboard's text stays
// in a private block (it ends the block's text) and is a blank elsewhere.
//
// Each round selects as a user would and pastes; the paste must change
// nothing and record nothing when there is nothing to put in and nothing
// to replace; otherwise one undo gives back the text before it exactly and
// one redo the pasted text. At the end undoing everything gives back the
// first text, redoing everything the last. Aborts on any fault.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
// Frees the editor the runs share (the test suite's tests that follow count
// the editors' shared resources).
void PasteUndoFuzzRelease();
