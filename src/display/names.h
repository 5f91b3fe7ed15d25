// The one-line text of a distinguished name.
#pragma once

#include <string>
#include <string_view>

#include "keys/recognise.h"
#include "x509/name.h"

// The "文件:" line of the newer commands: the path as given, its control
// characters and bidirectional controls escaped (escapeControlsAndBidi) so
// that a name chosen by someone else cannot break the line, reach the
// terminal or read backwards.
void printFileLine(std::string& out, std::string_view path);
// The same line under another label ("证书文件").
void printPathLine(std::string& out, std::string_view label, std::string_view path);
// The "文件:" line of the six 1.0 commands: only control characters escaped
// (escapeControls), as they have always printed it.
void printReleasedFileLine(std::string& out, std::string_view path);

// The text printed for a subject or an issuer: the attributes with short
// names grouped and escaped, the others as "oid=#hex", last one first.
std::string displayString(const DistinguishedName& name);

// A kind of input as the reports name it ("CFCA SM2 容器 (.sm2)").
std::string_view materialKindName(MaterialKind kind);
