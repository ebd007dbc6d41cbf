#pragma once
// Texts of the VBScript, XML, INI, Perl, C++ and Pascal scanners: attribute
// names (each also the attribute's section in a colour file and its registry
// sub-key) and language names. Extends the shared texts.

#include "highlighters/HighlighterStrings.h"

namespace attr_names {
inline constexpr const char* IllegalChar = "Illegal Char";
inline constexpr const char* Operator = "Operator";
inline constexpr const char* Pragma = "Pragma";
inline constexpr const char* Assembler = "Assembler";
inline constexpr const char* Character = "Character";
inline constexpr const char* Float = "Float";
inline constexpr const char* Hexadecimal = "Hexadecimal";
inline constexpr const char* Octal = "Octal";
inline constexpr const char* Preprocessor = "Preprocessor";
inline constexpr const char* Section = "Section";
inline constexpr const char* Key = "Key";
inline constexpr const char* Whitespace = "Whitespace";
inline constexpr const char* ProcessingInstruction = "Processing Instruction";
inline constexpr const char* DocTypeSection = "DOCTYPE Section";
inline constexpr const char* ElementName = "Element Name";
inline constexpr const char* AttributeName = "Attribute Name";
inline constexpr const char* NamespaceAttributeName = "Namespace Attribute Name";
inline constexpr const char* AttributeValue = "Attribute Value";
inline constexpr const char* NamespaceAttributeValue = "Namespace Attribute Value";
inline constexpr const char* EntityReference = "Entity Reference";
inline constexpr const char* CDATASection = "CDATA Section";
}  // namespace attr_names

namespace language_names {
inline constexpr const char* VBScript = "MS VBScript";
inline constexpr const char* XML = "XML";
inline constexpr const char* INI = "INI";
inline constexpr const char* Perl = "Perl";
inline constexpr const char* Cpp = "C/C++";
inline constexpr const char* Pascal = "Object Pascal";
}  // namespace language_names
