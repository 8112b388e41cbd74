// The fixed choices of the add, extract and encryption options: each dialog row
// maps to the value the back ends take, and stored values out of range fall back
// to a safe one instead of reaching a back end.
#pragma once

#include <string>

// Add: path mode rows "Use Relative Paths" 0, "Add Files w/Full Path" 1,
// "Add Only File Names" 2 (the row index is the value).
int PathModeValue(int row);
// Add action rows "Add" 4, "Update" 3, "Freshen" 1.
int AddActionValue(int row);
// Level rows "Store - No compression" 0, "Fastest" 1, "Normal" 5, "Better" 7,
// "Maximum - Best Compression" 9.
int CompressionLevelValue(int row);
// The row that shows a stored value, or `fallbackRow` when no row has it.
int AddActionRow(int value, int fallbackRow = 0);
int CompressionLevelRow(int value, int fallbackRow = 2);

// Encryption kinds: 0 none, 1 traditional ZIP, 2/3/4 AES 128/192/256.
enum EncryptionKind : int { ENC_NONE = 0, ENC_ZIP = 1, ENC_AES128 = 2, ENC_AES192 = 3, ENC_AES256 = 4 };
const char* EncryptionKindText(int kind);
bool IsValidEncryptionKind(int kind);

// Extract-to choices.
enum ExtractMode : int { EXTRACT_ALL = 768, EXTRACT_SELECTED = 769, EXTRACT_FILTERED = 770 };
enum OverwriteMode : int { OVERWRITE_ASK = 0, OVERWRITE_SKIP = 2, OVERWRITE_ALL = 3 };
// A stored overwrite mode outside 0, 2 and 3 asks: the cautious answer.
int SanitizeOverwriteMode(int mode);
int SanitizeExtractMode(int mode);

