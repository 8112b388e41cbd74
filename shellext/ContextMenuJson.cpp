/*
 * Serializes a menu model into one line of JSON for the launcher's --menu output. AppendJsonString
 * quotes every text value, so the result stays valid JSON whatever bytes a file name holds.
 */
#include "ContextMenuJson.h"

namespace {

void AppendJsonString(std::string* out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  *out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (byte < 0x20) {
      *out += "\\u00";
      *out += kHex[byte >> 4];
      *out += kHex[byte & 15];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

}  // namespace

std::string ContextMenuModelJson(const ContextMenuModel& model, const std::string& iconFile) {
  // An empty model prints a bare {}, with no mode or caption, so the reader shows no menu.
  if (model.commands.empty()) return "{}\n";
  std::string out = "{\"mode\":";
  AppendJsonString(&out, MenuModeWord(model.mode));
  out += ",\"cascade\":";
  out += model.cascade ? "true" : "false";
  out += ",\"caption\":";
  AppendJsonString(&out, model.submenuCaption);
  out += ",\"icon\":";
  // The icon key is always written; its value is empty while icons are switched off.
  AppendJsonString(&out, model.showIcons ? iconFile : std::string());
  out += ",\"commands\":[";
  for (size_t i = 0; i < model.commands.size(); ++i) {
    const ContextMenuCommand& command = model.commands[i];
    if (i > 0) out += ',';
    out += "{\"number\":" + std::to_string(command.commandNumber) + ",\"label\":";
    AppendJsonString(&out, command.label);
    out += ",\"help\":";
    AppendJsonString(&out, command.helpText);
    out += '}';
  }
  out += "]}\n";
  return out;
}
