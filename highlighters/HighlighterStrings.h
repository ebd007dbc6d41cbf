/*
 * Supplies compile-time constants only and runs no code. A scanner's constructor pairs an
 * attr_names text with its token kinds and a role in DefineAttributes, and its GetLanguageName
 * returns a language_names text. Since an attribute's text is also the key its settings are kept
 * under, changing the spelling of a text cuts off settings saved under the old one.
 */
#pragma once
// Texts shared by the language scanners: attribute names (each is also the
// attribute's section in a colour file and its registry sub-key), language
// names, and the role indices of GetDefaultAttribute.

// Roles of GetDefaultAttribute.
enum TCodeAttributeRole : int {
  arNone = -1,  // an attribute that plays no default role
  // The values are written out because they are used as indices; moving a line must not change its
  // number.
  arComment = 0,
  arIdentifier = 1,
  // Which attribute takes a role is up to each scanner: the VBScript scanner gives this one to
  // reserved words, the XML scanner to element names.
  arKeyword = 2,
  arString = 3,
  arWhitespace = 4,
  arSymbol = 5,
};

namespace attr_names {
inline constexpr const char* Comment = "Comment";
inline constexpr const char* Identifier = "Identifier";
inline constexpr const char* ReservedWord = "Reserved Word";
inline constexpr const char* Number = "Number";
// The VBScript scanner files its blanks under this text, the XML scanner under "Whitespace". The
// two are separate keys, so a setting saved under one is not found under the other.
inline constexpr const char* Space = "Space";
inline constexpr const char* String = "String";
inline constexpr const char* Symbol = "Symbol";
inline constexpr const char* Variable = "Variable";
inline constexpr const char* Text = "Text";
inline constexpr const char* UnknownWord = "Unknown Word";
inline constexpr const char* Value = "Value";
inline constexpr const char* EscapeAmpersand = "Escape Ampersand";
inline constexpr const char* Property = "Property";
inline constexpr const char* UndefinedProperty = "Undefined Property";
inline constexpr const char* ColorValue = "Color Value";
inline constexpr const char* NonReservedKeyword = "Non-reserved Keyword";
inline constexpr const char* Event = "Event";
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
inline constexpr const char* PHP = "PHP";
inline constexpr const char* HTML = "HTML";
// The text, not the identifier, is what a caller sees; here, and for JScript, VBScript, Cpp and
// Pascal, the two differ.
inline constexpr const char* Css = "Cascading Style Sheet";
inline constexpr const char* JScript = "JavaScript";
inline constexpr const char* VBScript = "MS VBScript";
inline constexpr const char* XML = "XML";
inline constexpr const char* INI = "INI";
inline constexpr const char* Perl = "Perl";
inline constexpr const char* Cpp = "C/C++";
inline constexpr const char* Pascal = "Object Pascal";
}  // namespace language_names
