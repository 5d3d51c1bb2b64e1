#pragma once

// Matching of resource names against a viFindRsrc expression, case-insensitive:
// '?' one character, '*' zero or more and '+' one or more of what precedes,
// [list] and [^list] character sets, '\' makes the next character literal,
// every other character stands for itself. "?*" matches every name.

#include <string>
#include <string_view>
#include <vector>

class VisaExpression
{
public:
    // False when the expression is malformed (empty, unbalanced bracket, a
    // quantifier with nothing before it, trailing backslash).
    bool compile(std::string_view expression);
    bool matches(std::string_view name) const;

private:
    struct Atom
    {
        bool any = false;
        bool negated = false;
        std::string chars;  // upper-cased; one for a literal, a list for a set
        int minCount = 1;
        bool unbounded = false;
    };

    bool matchFrom(std::size_t atom, std::string_view name, std::size_t pos,
                   std::vector<signed char> &memo) const;
    bool atomAccepts(const Atom &atom, char c) const;

    std::vector<Atom> m_atoms;
};
