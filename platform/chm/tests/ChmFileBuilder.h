// Test helper: builds a help file in memory with stored objects and one LZX
// section given as its compressed reset intervals, so the reader meets layouts
// no compiler we have writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Objects are kept in the order added. Stored bytes are joined in stored_, and Build lists every
// object in a single directory chunk followed by stored_.
class ChmFileBuilder {
 public:
  void AddStored(const std::string& name, const std::string& bytes) {
    // Section 0 offsets are positions in stored_, so stored objects lie end to end.
    objects_.push_back({name, 0, stored_.size(), bytes.size()});
    stored_ += bytes;
  }
  // An object inside the uncompressed LZX section.
  void AddCompressed(const std::string& name, uint64_t offset, uint64_t length) {
    // Only the object's place in the uncompressed LZX data is recorded; the bytes come from
    // SetLzx.
    objects_.push_back({name, 1, offset, length});
  }
  // Each interval's stream starts at a reset point, every resetFrames frames.
  void SetLzx(uint32_t resetFrames, uint32_t windowFrames, uint64_t uncompressedLength,
              const std::vector<std::vector<uint8_t>>& intervals) {
    std::string content;
    std::string table;
    // Frames round up: 52768 bytes make 2 frames.
    const uint64_t frames = (uncompressedLength + 32767) / 32768;
    for (uint64_t frame = 0; frame < frames; ++frame) {
      const size_t interval = frame / resetFrames;
      if (frame % resetFrames == 0)
        content.append(intervals[interval].begin(), intervals[interval].end());
      // Frames inside an interval are never reached directly; any offset in order will do.
      Put64(table, content.size() - (frame % resetFrames == 0 ? intervals[interval].size() : 0));
    }
    std::string header;
    Put32(header, 2);
    Put32(header, static_cast<uint32_t>(frames));
    Put32(header, 8);
    // The header's own length: four 32-bit and three 64-bit fields, 40 bytes. The field before it
    // equals the 8 bytes each table entry takes.
    Put32(header, 40);
    Put64(header, uncompressedLength);
    Put64(header, content.size());
    Put64(header, 32768);
    AddStored(kStorage + "Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable",
              header + table);

    std::string control;
    for (uint32_t v : {6u}) Put32(control, v);
    control += "LZXC";
    // resetFrames and windowFrames are passed through as given, after the LZXC tag.
    for (uint32_t v : {2u, resetFrames, windowFrames, 1u, 0u}) Put32(control, v);
    AddStored(kStorage + "ControlData", control);
    AddStored(kStorage + "Content", content);

    std::string names;
    Put16(names, 0);  // length in words, not read
    Put16(names, 2);
    for (const std::string name : {"Uncompressed", "MSCompressed"}) {
      Put16(names, static_cast<uint16_t>(name.size()));
      // Each name is a count, then each character widened to 16 bits little-endian, then a zero
      // word.
      for (char c : name) Put16(names, static_cast<uint8_t>(c));
      Put16(names, 0);
    }
    AddStored("::DataSpace/NameList", names);
  }

  std::string Build() const {
    constexpr uint64_t kHeader = 0x60, kDirectoryHeader = 0x54, kChunk = 4096;
    std::string entries;
    for (const auto& o : objects_) {
      PutEncoded(entries, o.name.size());
      entries += o.name;
      PutEncoded(entries, o.section);
      PutEncoded(entries, o.offset);
      PutEncoded(entries, o.length);
    }
    std::string chunk = "PMGL";
    // The 20 bytes are the PMGL tag and the four 32-bit fields written next.
    Put32(chunk, static_cast<uint32_t>(kChunk - 20 - entries.size()));
    for (uint32_t v : {0u, 0xFFFFFFFFu, 0xFFFFFFFFu}) Put32(chunk, v);
    chunk += entries;
    chunk.resize(kChunk, '\0');

    std::string directory = "ITSP";
    for (uint32_t v : {1u, static_cast<uint32_t>(kDirectoryHeader), 10u, static_cast<uint32_t>(kChunk),
                       2u, 1u, 0xFFFFFFFFu, 0u, 0u, 0xFFFFFFFFu, 1u})
      Put32(directory, v);
    directory.resize(kDirectoryHeader, '\0');

    const uint64_t directoryLength = kDirectoryHeader + kChunk;
    std::string file = "ITSF";
    for (uint32_t v : {3u, static_cast<uint32_t>(kHeader), 1u, 0u, 0x409u}) Put32(file, v);
    file.resize(0x38, '\0');  // two GUIDs nobody reads
    for (uint64_t v : {kHeader, uint64_t{0}, kHeader, directoryLength, kHeader + directoryLength})
      Put64(file, v);
    file.resize(kHeader, '\0');
    return file + directory + chunk + stored_;
  }

 private:
  struct Object {
    std::string name;
    uint64_t section, offset, length;
  };
  static inline const std::string kStorage = "::DataSpace/Storage/MSCompressed/";

  static void Put16(std::string& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out += static_cast<char>(v >> (8 * i));
  }
  static void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  }
  static void Put64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
  }
  static void PutEncoded(std::string& out, uint64_t v) {
    std::string bytes(1, static_cast<char>(v & 0x7F));
    // Seven bits per byte, most significant group first, with the high bit set on all but the
    // last: 300 becomes 0x82 0x2C.
    for (v >>= 7; v != 0; v >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    out += bytes;
  }

  std::vector<Object> objects_;
  std::string stored_;
};
