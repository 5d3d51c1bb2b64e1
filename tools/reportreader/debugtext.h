#pragma once

#include <QString>

// The log's messages are composed with Qt's debug stream, which writes a
// string value in double quotes with its special characters escaped
// (\" \\ \b \f \n \r \t, \uXXXX, \UXXXXXXXX, and \xHH for byte arrays).
namespace DebugText {

// The string value that `quoted` shows: the text between its quotes with the
// escapes resolved. `quoted` that is not one quoted value comes back as it is.
QString unquote(const QString &quoted);

}  // namespace DebugText
