/*
 * Turns a resource expression into a list of atoms, each accepting one character or a run, and
 * tests names against it. compile() has to succeed first; matches() then lets matchFrom() walk
 * atoms and name together, with atomAccepts() judging single characters. Case is ignored because
 * both sides go through fold().
 */
#include "tools/lanvisa/visaexpression.h"

#include <cctype>

namespace {

char fold(char c)
{
    // toupper() is undefined for negative values other than EOF, so the char is made unsigned
    // first.
    return char(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

bool VisaExpression::compile(std::string_view expression)
{
    m_atoms.clear();
    if (expression.empty() || expression.size() > 256) {
        return false;
    }
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (c == '*' || c == '+') {
            // A quantifier alters the atom before it, so one at the start or a second in a row, as
            // in A**, is rejected.
            if (m_atoms.empty() || m_atoms.back().unbounded) {
                return false;
            }
            m_atoms.back().unbounded = true;
            m_atoms.back().minCount = c == '+' ? 1 : 0;
            continue;
        }
        Atom atom;
        if (c == '?') {
            atom.any = true;
        } else if (c == '\\') {
            if (++i == expression.size()) {
                return false;
            }
            atom.chars = fold(expression[i]);
        } else if (c == '[') {
            const std::size_t close = expression.find(']', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            std::string_view list = expression.substr(i + 1, close - i - 1);
            if (!list.empty() && list.front() == '^') {
                atom.negated = true;
                list.remove_prefix(1);
            }
            // Ranges such as a-z are expanded.
            for (std::size_t k = 0; k < list.size(); ++k) {
                // A dash makes a range only between two characters: [A-C] gives ABC, while [A-]
                // lists A and the dash.
                if (k + 2 < list.size() && list[k + 1] == '-') {
                    // The int counter can pass 255, so a range ending there still terminates.
                    for (int x = static_cast<unsigned char>(list[k]);
                         x <= static_cast<unsigned char>(list[k + 2]); ++x) {
                        atom.chars += fold(char(x));
                    }
                    k += 2;
                } else {
                    atom.chars += fold(list[k]);
                }
            }
            i = close;
        } else {
            atom.chars = fold(c);
        }
        m_atoms.push_back(atom);
    }
    return true;
}

bool VisaExpression::atomAccepts(const Atom &atom, char c) const
{
    if (atom.any) {
        return true;
    }
    const bool listed = atom.chars.find(fold(c)) != std::string::npos;
    return listed != atom.negated;
}

bool VisaExpression::matchFrom(std::size_t atom, std::string_view name, std::size_t pos,
                               std::vector<signed char> &memo) const
{
    // Tested before the memo lookup, as the memo has no row for the end of the pattern.
    if (atom == m_atoms.size()) {
        return pos == name.size();
    }
    // Memoised over (atom, position): linear work however the pattern is built.
    signed char &known = memo[atom * (name.size() + 1) + pos];
    if (known >= 0) {
        return known == 1;
    }
    const Atom &a = m_atoms[atom];
    bool result = false;
    if (!a.unbounded) {
        result = pos < name.size() && atomAccepts(a, name[pos]) &&
                 matchFrom(atom + 1, name, pos + 1, memo);
    } else {
        std::size_t count = 0;
        for (std::size_t p = pos;; ++p, ++count) {
            // The shortest run is tried first: for A*AB on AAB, the rest fails at position 0 and
            // matches at 1.
            if (int(count) >= a.minCount && matchFrom(atom + 1, name, p, memo)) {
                result = true;
                break;
            }
            if (p == name.size() || !atomAccepts(a, name[p])) {
                break;
            }
        }
    }
    known = result ? 1 : 0;
    return result;
}

bool VisaExpression::matches(std::string_view name) const
{
    std::vector<signed char> memo(m_atoms.size() * (name.size() + 1), -1);
    return matchFrom(0, name, 0, memo);
}
