#pragma once
// Horizontal alignment of a text, as the class library names it.

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;
