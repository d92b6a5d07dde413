// Conversion between the workflow's Windows-1252 bytes and Qt's strings; used only at
// the widgets' boundary.
#pragma once

#include <QString>
#include <string>

namespace vantiro::ui {

// Windows-1252 bytes to a QString. The five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as Windows
// converts them.
QString AnsiToQString(const std::string& Text);
// A QString to Windows-1252 bytes; a character that code page lacks becomes "?".
std::string QStringToAnsi(const QString& Text);
// Whether Ch has a Windows-1252 byte.
bool IsAnsiChar(QChar Ch);
// A message-box text: CR LF and lone CR become line feeds.
QString MessageBoxText(const std::string& Text);

}  // namespace vantiro::ui
