#pragma once

// Shared by the fake VISA and DNS-SD libraries: the last call as one line
// "name arg arg ...", with pointers as decimal addresses and input strings as
// their text, so a test sees that a wrapper passed its arguments unchanged.
// Internal linkage on purpose: each fake library keeps its own record.

#include <cstdint>
#include <string>

namespace FakeCallRecord {
namespace {

std::string &lastCall()
{
    static std::string text;
    return text;
}

void append(std::string &text, const char *value)
{
    text += ' ';
    text += value ? value : "(null)";
}

template <typename T>
void append(std::string &text, T *pointer)
{
    append(text, std::to_string(reinterpret_cast<std::uintptr_t>(pointer)).c_str());
}

template <typename T>
void append(std::string &text, T value)
{
    append(text, std::to_string(value).c_str());
}

template <typename... Args>
void record(const char *name, Args... args)
{
    std::string &text = lastCall();
    text = name;
    (append(text, args), ...);
}

}  // namespace
}  // namespace FakeCallRecord
