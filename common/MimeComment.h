// The human name of a MIME type ("Plain text document") from the shared MIME-info
// database: the untranslated <comment> of <data dir>/mime/<type>.xml.
#pragma once

#include <string>
#include <vector>

// Looked up in $XDG_DATA_HOME and $XDG_DATA_DIRS (their defaults when unset);
// empty when no data folder describes the type.
std::string MimeTypeComment(const std::string& mimeType);
std::string MimeTypeComment(const std::string& mimeType, const std::vector<std::string>& dataDirs);
// The <comment> without xml:lang of one type description; empty when none.
std::string ParseMimeComment(const std::string& xml);
