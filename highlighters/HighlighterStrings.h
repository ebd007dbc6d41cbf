#pragma once
// Texts shared by the language scanners: attribute names (each is also the
// attribute's section in a colour file and its registry sub-key), language
// names, and the role indices of GetDefaultAttribute.

// Roles of GetDefaultAttribute.
enum TCodeAttributeRole : int {
  arComment = 0,
  arIdentifier = 1,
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
}  // namespace attr_names

namespace language_names {
inline constexpr const char* PHP = "PHP";
inline constexpr const char* HTML = "HTML";
inline constexpr const char* Css = "Cascading Style Sheet";
inline constexpr const char* JScript = "JavaScript";
}  // namespace language_names
