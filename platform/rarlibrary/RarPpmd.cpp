/*
 * A PPM text model with an arithmetic range decoder. All contexts (12 bytes) and symbol states (6
 * bytes) live in one byte heap and are addressed by 32-bit offsets. StartBlock reads a block's
 * flag byte, resets and reallocates the model when asked, and primes the decoder with four bytes.
 * DecodeChar decodes one symbol: from a multi-state or binary context, then on each escape from a
 * shorter suffix context with the symbols already tried masked out, and finally updates the model.
 * The Model's sub-allocator grows raw text upward from kHeapStart and hands out units from loUnit
 * upward and contexts from hiUnit downward, reusing freed blocks through per-size free lists.
 */
#include "RarPpmd.h"

#include <cstring>
#include <vector>

namespace {

// Depth limit of the state stack in CreateSuccessors, and the highest order StartBlock can
// produce.
constexpr unsigned kMaxOrder = 64;
constexpr unsigned kUnit = 12;        // one allocation unit: a context, two states, a free block
constexpr unsigned kState = 6;        // symbol, frequency, successor
// Number of block size classes. The constructor traces them as 1-4 units, then 6-12 in steps of 2,
// 15-24 in steps of 3, and 28-128 in steps of 4.
constexpr unsigned kIndexes = 38;
constexpr unsigned kIntBits = 7, kPeriodBits = 7, kTotBits = kIntBits + kPeriodBits;
// Binary probabilities are out of kBinScale (16384), kInterval (128) is the adaptation step, and a
// frequency above kMaxFreq triggers Rescale.
constexpr unsigned kInterval = 1u << kIntBits, kBinScale = 1u << kTotBits, kMaxFreq = 124;
// Normalize thresholds: a byte is shifted in when low and low+range agree in their top byte, or
// when range falls below kBottom.
constexpr uint32_t kTop = 1u << 24, kBottom = 1u << 15;
// The reserved first unit is zeroed so that no live block sits at offset 0.
constexpr uint32_t kHeapStart = kUnit;  // offset 0 stands for "none"

const uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// Indexed by the top four bits of a 14-bit binary probability after an escape, and stored into
// initEsc.
const uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// Adaptive escape estimate: summ holds the mean scaled by 2^shift.
struct See {
  uint16_t summ = 0;
  uint8_t shift = 0;
  uint8_t count = 0;
  // For value 10: shift 3, summ 80, count 4.
  void Init(unsigned value) {
    shift = kPeriodBits - 4;
    summ = static_cast<uint16_t>(value << shift);
    count = 4;
  }
  // Returns summ >> shift (at least 1) and subtracts it, so the estimate decays. With summ 80 and
  // shift 3 it returns 10 and leaves summ at 70.
  unsigned Mean() {
    const unsigned r = static_cast<uint16_t>(summ) >> shift;
    summ = static_cast<uint16_t>(summ - r);
    return r + (r == 0);
  }
  // Each time count runs out, summ doubles as shift grows by one, so Mean keeps its scale. Count
  // reloads to 3 << old shift (24 at shift 3). This stops once shift reaches kPeriodBits.
  void Update() {
    if (shift < kPeriodBits && --count == 0) {
      summ = static_cast<uint16_t>(summ + summ);
      count = static_cast<uint8_t>(3 << shift++);
    }
  }
};

}  // namespace

// Context layout: NumStats u16, SummFreq u16, Stats u32, Suffix u32. A one-state context stores
// its only state in place from offset 2. State layout: symbol, frequency, then the successor u32
// at offset 2.
struct RarPpmd::Model {
  // ---- memory: every reference is an offset into heap
  std::unique_ptr<uint8_t[]> heap;
  uint32_t size = 0;  // the model's bytes (not counting the reserved and guard units)
  // Offset of the first guard byte. The two units past it are zeroed and also hold the glue
  // sentinel.
  uint32_t heapEnd = 0;
  // text grows up toward fakeUnitsStart. loUnit..hiUnit is the still-unused gap between the units
  // carved from below and the contexts taken from above.
  uint32_t text = 0, unitsStart = 0, fakeUnitsStart = 0, loUnit = 0, hiUnit = 0;
  // Singly linked heads, one per size class, chained through each block's first 4 bytes; 0 ends a
  // list.
  uint32_t freeList[kIndexes] = {};
  uint8_t indexToUnits[kIndexes];
  uint8_t unitsToIndex[128];
  // When 0, the next rare allocation glues free blocks first and resets it to 255. Each search
  // that finds no larger block counts it down.
  unsigned glueCount = 0;

  // ---- model
  int maxOrder = 0;
  // foundState is the decoded symbol's state, or 0 after an escape.
  uint32_t minContext = 0, maxContext = 0, foundState = 0;
  int orderFall = 0, runLength = 0, initRL = 0;
  unsigned initEsc = 0, prevSuccess = 0, numMasked = 0, hiBitsFlag = 0;
  uint8_t escCount = 0;
  // A symbol is masked when its entry equals escCount, so bumping escCount unmasks every symbol
  // without clearing the array.
  uint8_t charMask[256];
  uint8_t ns2Index[256], ns2BsIndex[256], hb2Flag[256];
  // Indexed [frequency-1][column]: the chance of the lone symbol of a binary context, out of
  // kBinScale.
  uint16_t binSumm[128][64];
  See see[25][16];
  See dummySee;
  uint32_t lowCount = 0, highCount = 0, scale = 0;

  // unitsToIndex[u-1] is the smallest class holding u units; for example, 5 units map to the
  // 6-unit class.
  Model() {
    unsigned k = 0;
    for (unsigned i = 0; i < kIndexes; ++i) {
      const unsigned step = i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
      k += step;
      indexToUnits[i] = static_cast<uint8_t>(k);
    }
    for (unsigned units = 1, i = 0; units <= 128; ++units) {
      while (indexToUnits[i] < units) ++i;
      unitsToIndex[units - 1] = static_cast<uint8_t>(i);
    }
  }

  // ---- raw access
  uint16_t U16(uint32_t at) const { uint16_t v; std::memcpy(&v, heap.get() + at, 2); return v; }
  // memcpy allows the unaligned offsets that 6-byte states produce.
  uint32_t U32(uint32_t at) const { uint32_t v; std::memcpy(&v, heap.get() + at, 4); return v; }
  void SetU16(uint32_t at, unsigned v) { const uint16_t x = static_cast<uint16_t>(v); std::memcpy(heap.get() + at, &x, 2); }
  void SetU32(uint32_t at, uint32_t v) { std::memcpy(heap.get() + at, &v, 4); }

  // contexts
  unsigned NumStats(uint32_t c) const { return U16(c); }
  void SetNumStats(uint32_t c, unsigned v) { SetU16(c, v); }
  unsigned SummFreq(uint32_t c) const { return U16(c + 2); }
  void SetSummFreq(uint32_t c, unsigned v) { SetU16(c + 2, v); }
  uint32_t Stats(uint32_t c) const { return U32(c + 4); }
  void SetStats(uint32_t c, uint32_t v) { SetU32(c + 4, v); }
  uint32_t Suffix(uint32_t c) const { return U32(c + 8); }
  void SetSuffix(uint32_t c, uint32_t v) { SetU32(c + 8, v); }
  // A lone state lies over SummFreq and the low half of Stats.
  static uint32_t OneState(uint32_t c) { return c + 2; }
  // states
  uint8_t& Symbol(uint32_t s) { return heap[s]; }
  uint8_t& Freq(uint32_t s) { return heap[s + 1]; }
  uint32_t Successor(uint32_t s) const { return U32(s + 2); }
  void SetSuccessor(uint32_t s, uint32_t v) { SetU32(s + 2, v); }
  void CopyState(uint32_t to, uint32_t from) { std::memmove(heap.get() + to, heap.get() + from, kState); }
  void SwapStates(uint32_t a, uint32_t b) {
    uint8_t t[kState];
    std::memcpy(t, heap.get() + a, kState);
    std::memcpy(heap.get() + a, heap.get() + b, kState);
    std::memcpy(heap.get() + b, t, kState);
  }

  // ---- sub-allocator
  bool Allocate(unsigned megabytes) {
    // An existing heap of the same size is kept as it is.
    const uint32_t wanted = megabytes << 20;
    if (wanted == size && heap) return true;
    heap.reset();
    size = 0;
    // Layout: one reserved unit, then `size` model bytes, then two guard units. Only the reserved
    // and guard parts are zeroed here.
    heap.reset(new (std::nothrow) uint8_t[kHeapStart + wanted + 2 * kUnit]);
    if (!heap) return false;
    size = wanted;
    heapEnd = kHeapStart + size;
    std::memset(heap.get(), 0, kHeapStart);
    std::memset(heap.get() + heapEnd, 0, 2 * kUnit);
    return true;
  }

  void InitAllocator() {
    std::memset(freeList, 0, sizeof freeList);
    text = kHeapStart;
    // Seven eighths, in whole units, go to the unit area and the rest to text. For 1 MiB: size2 =
    // 917448 and size1 = 131128.
    const uint32_t size2 = kUnit * (size / 8 / kUnit * 7);
    const uint32_t size1 = size - size2;
    unitsStart = loUnit = fakeUnitsStart = kHeapStart + size1;
    hiUnit = loUnit + size2;
    glueCount = 0;
  }

  // Pushes the block, storing the old head in its first 4 bytes.
  void InsertNode(uint32_t p, unsigned index) {
    SetU32(p, freeList[index]);
    freeList[index] = p;
  }
  uint32_t RemoveNode(unsigned index) {
    const uint32_t p = freeList[index];
    freeList[index] = U32(p);
    return p;
  }
  static uint32_t Bytes(unsigned units) { return units * kUnit; }

  // Frees the tail beyond newIndex's units. A remainder that is not a class size is split: the
  // next smaller class takes the front and the rest gets its own class. From 28 units down to 1:
  // 27 left over, freed as 24 plus 3.
  void SplitBlock(uint32_t p, unsigned oldIndex, unsigned newIndex) {
    unsigned diff = indexToUnits[oldIndex] - indexToUnits[newIndex];
    p += Bytes(indexToUnits[newIndex]);
    unsigned i = unitsToIndex[diff - 1];
    if (indexToUnits[i] != diff) {
      InsertNode(p, --i);
      p += Bytes(indexToUnits[i]);
      diff -= indexToUnits[i];
    }
    InsertNode(p, unitsToIndex[diff - 1]);
  }

  // Free blocks next to each other become one; the lists are filled again.
  void GlueFreeBlocks() {
    const uint32_t head = heapEnd + kUnit;  // the list's sentinel, past the guard unit
    auto stamp = [&](uint32_t b) { return U16(b); };
    auto units = [&](uint32_t b) { return U16(b + 2); };
    auto next = [&](uint32_t b) { return U32(b + 4); };
    auto prev = [&](uint32_t b) { return U32(b + 8); };
    auto setNext = [&](uint32_t b, uint32_t v) { SetU32(b + 4, v); };
    auto setPrev = [&](uint32_t b, uint32_t v) { SetU32(b + 8, v); };
    auto unlink = [&](uint32_t b) {
      setNext(prev(b), next(b));
      setPrev(next(b), prev(b));
    };
    // A zero stamp at the start of the gap keeps a free block ending at loUnit from merging into
    // unused space.
    if (loUnit != hiUnit) SetU16(loUnit, 0);
    setNext(head, head);
    setPrev(head, head);
    for (unsigned i = 0; i < kIndexes; ++i) {
      while (freeList[i] != 0) {
        const uint32_t b = RemoveNode(i);
        const uint32_t first = next(head);
        setPrev(b, head);
        setNext(b, first);
        setPrev(first, b);
        setNext(head, b);
        SetU16(b, 0xFFFF);
        SetU16(b + 2, indexToUnits[i]);
      }
    }
    for (uint32_t b = next(head); b != head; b = next(b)) {
      for (;;) {
        const uint32_t after = b + Bytes(units(b));
        // Stops at the heap end (whose guard reads stamp 0), at a block that is not free, or where
        // the 16-bit unit count would overflow.
        if (after > heapEnd || stamp(after) != 0xFFFF || units(b) + units(after) >= 0x10000) break;
        unlink(after);
        SetU16(b + 2, units(b) + units(after));
      }
    }
    // The loop rereads next(head) because unlink has already removed b.
    for (uint32_t b = next(head); b != head; b = next(head)) {
      unlink(b);
      unsigned n = units(b);
      // Runs longer than 128 units go out as 128-unit blocks of the largest class.
      for (; n > 128; n -= 128, b += Bytes(128)) InsertNode(b, kIndexes - 1);
      unsigned i = unitsToIndex[n - 1];
      // With n = 27: the 28-unit class does not fit, so 24 units go to that class and k = 3 units
      // go to list 2. Neighbouring classes differ by at most 4, so k - 1 always names one of the
      // exact 1..4-unit lists.
      if (indexToUnits[i] != n) {
        const unsigned k = n - indexToUnits[--i];
        InsertNode(b + Bytes(n - k), k - 1);
      }
      InsertNode(b, i);
    }
  }

  uint32_t AllocUnitsRare(unsigned index) {
    if (glueCount == 0) {
      glueCount = 255;
      GlueFreeBlocks();
      if (freeList[index] != 0) return RemoveNode(index);
    }
    unsigned i = index;
    do {
      if (++i == kIndexes) {
        --glueCount;
        const uint32_t n = Bytes(indexToUnits[index]);
        // Falling back, units are taken from the top of the text area by moving unitsStart down.
        // Text must keep more than n bytes free, otherwise this returns 0.
        if (fakeUnitsStart - text > n) {
          fakeUnitsStart -= n;
          unitsStart -= n;
          return unitsStart;
        }
        return 0;
      }
    } while (freeList[i] == 0);
    const uint32_t block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
  }

  // units is 1..128. Tries the exact list, then carving at loUnit, then the rare path.
  uint32_t AllocUnits(unsigned units) {
    const unsigned index = unitsToIndex[units - 1];
    if (freeList[index] != 0) return RemoveNode(index);
    const uint32_t n = Bytes(indexToUnits[index]);
    if (hiUnit - loUnit >= n) {
      const uint32_t block = loUnit;
      loUnit += n;
      return block;
    }
    return AllocUnitsRare(index);
  }

  // Contexts come one unit at a time from hiUnit downward, while AllocUnits carves upward from
  // loUnit.
  uint32_t AllocContext() {
    if (hiUnit != loUnit) return hiUnit -= kUnit;
    if (freeList[0] != 0) return RemoveNode(0);
    return AllocUnitsRare(0);
  }

  // Grows a block by one unit. It stays in place when both sizes share a class; on failure this
  // returns 0 and the old block is untouched.
  uint32_t ExpandUnits(uint32_t old, unsigned oldUnits) {
    const unsigned i0 = unitsToIndex[oldUnits - 1], i1 = unitsToIndex[oldUnits];
    if (i0 == i1) return old;
    const uint32_t block = AllocUnits(oldUnits + 1);
    if (block != 0) {
      std::memmove(heap.get() + block, heap.get() + old, Bytes(oldUnits));
      InsertNode(old, i0);
    }
    return block;
  }

  // Moves to a free block of the smaller class if one exists, otherwise keeps the front and frees
  // the tail.
  uint32_t ShrinkUnits(uint32_t old, unsigned oldUnits, unsigned newUnits) {
    const unsigned i0 = unitsToIndex[oldUnits - 1], i1 = unitsToIndex[newUnits - 1];
    if (i0 == i1) return old;
    if (freeList[i1] != 0) {
      const uint32_t block = RemoveNode(i1);
      std::memmove(heap.get() + block, heap.get() + old, Bytes(newUnits));
      InsertNode(old, i0);
      return block;
    }
    SplitBlock(old, i0, i1);
    return old;
  }

  void FreeUnits(uint32_t block, unsigned units) { InsertNode(block, unitsToIndex[units - 1]); }

  // ---- model
  bool ValidContext(uint32_t c) const { return c > text && c <= heapEnd - kUnit; }

  // The root context holds all 256 symbols at frequency 1 with SummFreq 257. initRL is
  // -min(order,12)-1; for order 6 that is -7.
  void RestartModel() {
    std::memset(charMask, 0, sizeof charMask);
    InitAllocator();
    initRL = -(maxOrder < 12 ? maxOrder : 12) - 1;
    minContext = maxContext = AllocContext();
    SetSuffix(minContext, 0);
    orderFall = maxOrder;
    SetNumStats(minContext, 256);
    SetSummFreq(minContext, 257);
    // 128 units hold 256 states: 1536 bytes.
    foundState = AllocUnits(128);
    SetStats(minContext, foundState);
    runLength = initRL;
    prevSuccess = 0;
    for (unsigned i = 0; i < 256; ++i) {
      const uint32_t s = foundState + i * kState;
      Symbol(s) = static_cast<uint8_t>(i);
      Freq(s) = 1;
      SetSuccessor(s, 0);
    }
    for (unsigned i = 0; i < 128; ++i)
      for (unsigned k = 0; k < 8; ++k)
        for (unsigned m = 0; m < 64; m += 8)
          binSumm[i][k + m] = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
    for (unsigned i = 0; i < 25; ++i)
      for (unsigned k = 0; k < 16; ++k) see[i][k].Init(5 * i + 10);
  }

  void StartModel(int order) {
    escCount = 1;
    maxOrder = order;
    RestartModel();
    ns2BsIndex[0] = 0;
    ns2BsIndex[1] = 2;
    // By suffix NumStats-1: 0 gives 0, 1 gives 2, 2..10 give 4, and 11 and up give 6.
    std::memset(ns2BsIndex + 2, 4, 9);
    std::memset(ns2BsIndex + 11, 6, 256 - 11);
    for (unsigned i = 0; i < 3; ++i) ns2Index[i] = static_cast<uint8_t>(i);
    // Runs of growing length: 3 once, 4 twice, 5 three times, and so on up to 24, which matches
    // see's 25 rows.
    for (unsigned i = 3, m = 3, k = 1, step = 1; i < 256; ++i) {
      ns2Index[i] = static_cast<uint8_t>(m);
      if (--k == 0) {
        k = ++step;
        ++m;
      }
    }
    std::memset(hb2Flag, 0, 0x40);
    // Symbols below 0x40 give flag 0 and the rest give 8.
    std::memset(hb2Flag + 0x40, 0x08, 0x100 - 0x40);
    // With shift at kPeriodBits, Update never changes it. Used for 256-state contexts, where scale
    // is fixed to 1.
    dummySee.shift = kPeriodBits;
    dummySee.summ = 0;
    dummySee.count = 64;
  }

  // Walks suffixes from minContext, collecting states whose successor still equals upBranch (a
  // text offset). It then builds a chain of one-state contexts for the symbol stored at upBranch,
  // linking each collected state to its new context. skip leaves foundState out; p1 is a state
  // already found in the first suffix.
  uint32_t CreateSuccessors(bool skip, uint32_t p1) {
    uint32_t c = minContext;
    const uint32_t upBranch = Successor(foundState);
    uint32_t ps[kMaxOrder];
    unsigned count = 0;
    uint32_t p = 0;
    if (!skip) {
      ps[count++] = foundState;
      if (Suffix(c) == 0) goto noLoop;
    }
    if (p1 != 0) {
      p = p1;
      c = Suffix(c);
      goto loopEntry;
    }
    do {
      c = Suffix(c);
      if (NumStats(c) != 1) {
        p = Stats(c);
        unsigned left = NumStats(c);
        while (Symbol(p) != Symbol(foundState)) {
          if (--left == 0) return 0;
          p += kState;
        }
      } else {
        p = OneState(c);
      }
    loopEntry:
      if (Successor(p) != upBranch) {
        c = Successor(p);
        break;
      }
      // The stack holds at most kMaxOrder states; a deeper chain returns 0.
      if (count >= kMaxOrder) return 0;
      ps[count++] = p;
    } while (Suffix(c) != 0);
  noLoop:
    // Nothing to build: the existing context is the successor.
    if (count == 0) return c;
    if (upBranch == 0 || upBranch >= heapEnd) return 0;
    uint8_t upSymbol = heap[upBranch];
    // The new states point one byte further into text.
    const uint32_t upSuccessor = upBranch + 1;
    uint8_t upFreq;
    if (NumStats(c) != 1) {
      if (c <= text) return 0;
      uint32_t s = Stats(c);
      unsigned left = NumStats(c);
      while (Symbol(s) != upSymbol) {
        if (--left == 0) return 0;
        s += kState;
      }
      const unsigned cf = Freq(s) - 1u;
      // upFreq is estimated from the symbol's share. Freq 5 in a context with SummFreq 20 and 3
      // states gives cf = 4 and s0 = 13; 8 <= 13 and 20 > 13, so upFreq is 2.
      const unsigned s0 = SummFreq(c) - NumStats(c) - cf;
      upFreq = static_cast<uint8_t>(
          1 + ((2 * cf <= s0) ? (5 * cf > s0) : (s0 == 0 ? 0 : (2 * cf + 3 * s0 - 1) / (2 * s0))));
    } else {
      upFreq = Freq(OneState(c));
    }
    // States are popped in reverse, so each new child hangs under the previous one and takes it as
    // its suffix.
    do {
      const uint32_t child = AllocContext();
      if (child == 0) return 0;
      SetNumStats(child, 1);
      const uint32_t one = OneState(child);
      Symbol(one) = upSymbol;
      Freq(one) = upFreq;
      SetSuccessor(one, upSuccessor);
      SetSuffix(child, c);
      SetSuccessor(ps[--count], child);
      c = child;
    } while (count != 0);
    return c;
  }

  // After a symbol: boosts it in the suffix context, advances or builds its successor, and adds it
  // to every context from maxContext down to minContext where it escaped. Any allocation failure
  // or inconsistency restarts the model.
  void UpdateModel() {
    uint8_t fsSymbol = Symbol(foundState);
    const uint8_t fsFreq = Freq(foundState);
    uint32_t fsSuccessor = Successor(foundState);
    uint32_t p = 0;
    uint32_t suffix = Suffix(minContext);
    // Only symbols with frequency under 31 boost their suffix copy.
    if (fsFreq < kMaxFreq / 4 && suffix != 0) {
      if (NumStats(suffix) != 1) {
        p = Stats(suffix);
        if (Symbol(p) != fsSymbol) {
          unsigned left = NumStats(suffix);
          do {
            p += kState;
            if (--left == 0) {
              Restart();
              return;
            }
          } while (Symbol(p) != fsSymbol);
          // The boosted state moves up one place when it now ties or beats its predecessor.
          if (Freq(p) >= Freq(p - kState)) {
            SwapStates(p, p - kState);
            p -= kState;
          }
        }
        if (Freq(p) < kMaxFreq - 9) {
          Freq(p) = static_cast<uint8_t>(Freq(p) + 2);
          SetSummFreq(suffix, SummFreq(suffix) + 2);
        }
      } else {
        p = OneState(suffix);
        Freq(p) = static_cast<uint8_t>(Freq(p) + (Freq(p) < 32));
      }
    }
    // At full order, contexts are built from the suffix state p, and foundState links to the
    // result.
    if (orderFall == 0) {
      minContext = maxContext = CreateSuccessors(true, p);
      if (minContext == 0) {
        Restart();
        return;
      }
      SetSuccessor(foundState, minContext);
      return;
    }
    // The symbol is appended to text. A successor that is a text offset marks a context not built
    // yet.
    heap[text++] = fsSymbol;
    uint32_t successor = text;
    if (text >= fakeUnitsStart) {
      Restart();
      return;
    }
    if (fsSuccessor != 0) {
      // A successor at or below text is still a text offset, so the contexts are built now.
      if (fsSuccessor <= text) {
        fsSuccessor = CreateSuccessors(false, p);
        if (fsSuccessor == 0) {
          Restart();
          return;
        }
      }
      if (--orderFall == 0) {
        successor = fsSuccessor;
        // Removes the byte just appended when the symbol escaped from maxContext.
        text -= (maxContext != minContext);
      }
    } else {
      SetSuccessor(foundState, successor);
      fsSuccessor = minContext;
    }
    const unsigned ns = NumStats(minContext);
    const unsigned s0 = SummFreq(minContext) - ns - (fsFreq - 1u);
    for (uint32_t c = maxContext; c != minContext; c = Suffix(c)) {
      unsigned ns1 = NumStats(c);
      if (ns1 != 1) {
        // Stats hold two states per unit, so an even count means full: 4 states fill 2 units, and
        // a fifth needs a third.
        if ((ns1 & 1) == 0) {
          const uint32_t stats = ExpandUnits(Stats(c), ns1 >> 1);
          if (stats == 0) {
            Restart();
            return;
          }
          SetStats(c, stats);
        }
        // SummFreq gains 1 when the context has fewer than half of minContext's states, and 2 more
        // when it has at most a quarter and a small SummFreq.
        SetSummFreq(c, SummFreq(c) + (2 * ns1 < ns) +
                           2 * ((4 * ns1 <= ns) & (SummFreq(c) <= 8 * ns1)));
      } else {
        // A one-state context gets a one-unit stats block. The frequency doubles when under 30,
        // otherwise it is set to 120.
        const uint32_t s = AllocUnits(1);
        if (s == 0) {
          Restart();
          return;
        }
        CopyState(s, OneState(c));
        SetStats(c, s);
        if (Freq(s) < kMaxFreq / 4 - 1) Freq(s) = static_cast<uint8_t>(Freq(s) * 2);
        else Freq(s) = kMaxFreq - 4;
        SetSummFreq(c, Freq(s) + initEsc + (ns > 3));
      }
      // The new symbol's frequency depends on its share. With fsFreq 1, SummFreq 10 and s0 20: cf
      // = 32 and sf = 30, so cf becomes 2 and SummFreq becomes 13.
      unsigned cf = 2u * fsFreq * (SummFreq(c) + 6);
      const unsigned sf = s0 + SummFreq(c);
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf) + (cf >= 4 * sf);
        SetSummFreq(c, SummFreq(c) + 3);
      } else {
        cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
        SetSummFreq(c, SummFreq(c) + cf);
      }
      // The new state goes after the ns1 existing ones.
      const uint32_t s = Stats(c) + ns1 * kState;
      SetSuccessor(s, successor);
      Symbol(s) = fsSymbol;
      Freq(s) = static_cast<uint8_t>(cf);
      SetNumStats(c, ++ns1);
    }
    maxContext = minContext = fsSuccessor;
  }

  // escCount 0 makes DecodeChar call ClearMask.
  void Restart() {
    RestartModel();
    escCount = 0;
  }

  // Moves foundState to the front and adds 4, then halves every frequency, rounding up when
  // orderFall is nonzero. An insertion sort keeps the descending order, states that fell to zero
  // are dropped from the tail, and SummFreq is rebuilt with the escape count halved.
  void Rescale() {
    const uint32_t c = minContext;
    const unsigned oldNs = NumStats(c);
    unsigned i = oldNs - 1;
    const uint32_t stats = Stats(c);
    uint32_t p = foundState;
    for (; p != stats; p -= kState) SwapStates(p, p - kState);
    Freq(stats) = static_cast<uint8_t>(Freq(stats) + 4);
    SetSummFreq(c, SummFreq(c) + 4);
    int escFreq = static_cast<int>(SummFreq(c)) - Freq(p);
    const unsigned adder = orderFall != 0;
    Freq(p) = static_cast<uint8_t>((Freq(p) + adder) >> 1);
    unsigned sum = Freq(p);
    do {
      p += kState;
      escFreq -= Freq(p);
      Freq(p) = static_cast<uint8_t>((Freq(p) + adder) >> 1);
      sum += Freq(p);
      if (Freq(p) > Freq(p - kState)) {
        uint8_t tmp[kState];
        std::memcpy(tmp, heap.get() + p, kState);
        uint32_t q = p;
        do {
          CopyState(q, q - kState);
          q -= kState;
        } while (q != stats && tmp[1] > Freq(q - kState));
        std::memcpy(heap.get() + q, tmp, kState);
      }
    } while (--i);
    // Sorted descending, so the zeros sit at the end; i counts them.
    if (Freq(p) == 0) {
      do {
        ++i;
        p -= kState;
      } while (Freq(p) == 0);
      escFreq += static_cast<int>(i);
      SetNumStats(c, NumStats(c) - i);
      if (NumStats(c) == 1) {
        uint8_t tmp[kState];
        std::memcpy(tmp, heap.get() + stats, kState);
        do {
          // A lone survivor reverts to the inline form. Its frequency is halved, rounding up, once
          // per halving that escFreq takes to reach 1.
          tmp[1] = static_cast<uint8_t>(tmp[1] - (tmp[1] >> 1));
          escFreq >>= 1;
        } while (escFreq > 1);
        // (oldNs+1)>>1 units, two states per unit.
        FreeUnits(stats, (oldNs + 1) >> 1);
        foundState = OneState(c);
        std::memcpy(heap.get() + foundState, tmp, kState);
        return;
      }
    }
    escFreq -= escFreq >> 1;
    SetSummFreq(c, sum + static_cast<unsigned>(escFreq));
    const unsigned n0 = (oldNs + 1) >> 1, n1 = (NumStats(c) + 1) >> 1;
    if (n0 != n1) SetStats(c, ShrinkUnits(stats, n0, n1));
    foundState = Stats(c);
  }

  void ClearMask() {
    escCount = 1;
    std::memset(charMask, 0, sizeof charMask);
  }
};

RarPpmd::RarPpmd() = default;
RarPpmd::~RarPpmd() = default;

// With minContext 0, DecodeChar and any non-reset block fail until a reset block arrives.
void RarPpmd::Forget() {
  if (model_) model_->minContext = 0;
}

// Flag byte: 0x20 resets (the next byte+1 is the memory in MB), 0x40 carries a new escape char,
// and the low 5 bits are order-1. Four bytes then prime code_.
bool RarPpmd::StartBlock(RarBitInput& in, int* escapeChar) {
  unsigned flags = in.Bits(8);
  const bool reset = (flags & 0x20) != 0;
  unsigned megabytes = 0;
  if (reset) megabytes = in.Bits(8) + 1;
  else if (!model_ || model_->minContext == 0) return false;
  if (flags & 0x40) *escapeChar = static_cast<int>(in.Bits(8));
  low_ = code_ = 0;
  range_ = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) code_ = code_ << 8 | in.Bits(8);
  if (reset) {
    int order = static_cast<int>(flags & 0x1F) + 1;
    // Orders above 16 are spread out: low bits 17 give order 18, and 16 + 2*3 = 22, up to 64.
    if (order > 16) order = 16 + (order - 16) * 3;
#ifdef BRONTAL_FUZZ_LIMITS
    if (megabytes > 16) megabytes = 16;  // the model's paths are the same; a fuzz run needs speed
#endif
    if (order == 1 || megabytes > kMaxMegabytes) return false;
    if (!model_) model_ = std::make_unique<Model>();
    // After a failed allocation the model is dropped, so only a reset block can follow.
    if (!model_->Allocate(megabytes)) {
      model_.reset();
      return false;
    }
    model_->StartModel(order);
  }
  return !in.overrun() && model_->minContext != 0;
}

// When low and low+range share a top byte, or range is below 2^15 (then cut to the distance to the
// next 2^15 boundary), a byte is shifted into code and the interval.
void RarPpmd::Normalize(RarBitInput& in) {
  for (;;) {
    if ((low_ ^ (low_ + range_)) >= kTop) {
      if (range_ >= kBottom) break;
      range_ = (0u - low_) & (kBottom - 1);
    }
    code_ = code_ << 8 | in.Bits(8);
    range_ <<= 8;
    low_ <<= 8;
  }
}

// Narrows the interval to [lowCount, highCount) in the units that CurrentCount or DecodeBinary
// scaled range to.
void RarPpmd::Decode(const Model& m) {
  low_ += range_ * m.lowCount;
  range_ *= m.highCount - m.lowCount;
}

// Divides range by scale and returns the count the code falls on, or -1 when scale or range is 0.
int64_t RarPpmd::CurrentCount(const Model& m) {
  if (m.scale == 0) return -1;
  range_ /= m.scale;
  if (range_ == 0) return -1;
  return (code_ - low_) / range_;
}

bool RarPpmd::DecodeInContext(Model& m) {
  const uint32_t ctx = m.minContext;
  uint32_t p = m.Stats(ctx);
  const unsigned ns = m.NumStats(ctx);
  // The stats block must lie after text and end by heapEnd.
  if (p <= m.text || p + ns * kState > m.heapEnd || ns > 256) return false;
  m.scale = m.SummFreq(ctx);
  const int64_t count = CurrentCount(m);
  if (count < 0 || count >= m.scale) return false;
  unsigned hiCnt = m.Freq(p);
  if (count < hiCnt) {
    m.highCount = hiCnt;
    // prevSuccess is set when the first symbol covers more than half the scale: freq 30 out of 50
    // gives 1.
    m.prevSuccess = 2 * hiCnt > m.scale;
    m.runLength += static_cast<int>(m.prevSuccess);
    m.foundState = p;
    hiCnt += 4;
    m.Freq(p) = static_cast<uint8_t>(hiCnt);
    m.SetSummFreq(ctx, m.SummFreq(ctx) + 4);
    if (hiCnt > kMaxFreq) m.Rescale();
    m.lowCount = 0;
    return true;
  }
  // The escape path reads the previous symbol through foundState.
  if (m.foundState == 0) return false;
  m.prevSuccess = 0;
  unsigned i = ns - 1;
  // Running totals. Passing every state is an escape, with lowCount at the total frequency and
  // highCount at the scale.
  while ((hiCnt += m.Freq(p += kState)) <= count) {
    if (--i == 0) {
      // An escape: every symbol of the context is masked for the shorter ones.
      m.hiBitsFlag = m.hb2Flag[m.Symbol(m.foundState)];
      m.lowCount = hiCnt;
      m.charMask[m.Symbol(p)] = m.escCount;
      m.numMasked = ns;
      i = ns - 1;
      m.foundState = 0;
      do {
        p -= kState;
        m.charMask[m.Symbol(p)] = m.escCount;
      } while (--i);
      m.highCount = m.scale;
      return true;
    }
  }
  m.highCount = hiCnt;
  m.lowCount = hiCnt - m.Freq(p);
  // The symbol moves up past a less frequent neighbour.
  m.foundState = p;
  m.Freq(p) = static_cast<uint8_t>(m.Freq(p) + 4);
  m.SetSummFreq(ctx, m.SummFreq(ctx) + 4);
  if (m.Freq(p) > m.Freq(p - kState)) {
    m.SwapStates(p, p - kState);
    m.foundState = p -= kState;
    if (m.Freq(p) > kMaxFreq) m.Rescale();
  }
  return true;
}

// The lone state's probability bs, out of 2^14, is taken from binSumm by frequency and a column
// built from prevSuccess, the suffix's state class, both hb2Flags (0/8 and 0/16), and 32 while
// runLength is negative.
bool RarPpmd::DecodeBinary(Model& m) {
  const uint32_t ctx = m.minContext;
  const uint32_t rs = Model::OneState(ctx);
  const uint32_t suffix = m.Suffix(ctx);
  if (!m.ValidContext(suffix) || m.foundState == 0) return false;
  m.hiBitsFlag = m.hb2Flag[m.Symbol(m.foundState)];
  const unsigned freq = m.Freq(rs);
  if (freq == 0 || freq > 128) return false;
  uint16_t& bs = m.binSumm[freq - 1][m.prevSuccess + m.ns2BsIndex[m.NumStats(suffix) - 1] +
                                     m.hiBitsFlag + 2 * m.hb2Flag[m.Symbol(rs)] +
                                     ((m.runLength >> 26) & 0x20)];
  // range is scaled to 2^14 units before comparing with bs.
  range_ >>= kTotBits;
  if (range_ == 0) return false;
  if ((code_ - low_) / range_ < bs) {
    m.foundState = rs;
    m.Freq(rs) = static_cast<uint8_t>(freq + (freq < 128));
    m.lowCount = 0;
    m.highCount = bs;
    // On a hit bs moves toward kBinScale: for 8000 it becomes 8000 + 128 - 62 = 8066.
    bs = static_cast<uint16_t>(bs + kInterval - ((bs + 32) >> 7));
    m.prevSuccess = 1;
    ++m.runLength;
  } else {
    m.lowCount = bs;
    // On a miss bs drops by (bs+32)>>7, and initEsc comes from its top four bits.
    bs = static_cast<uint16_t>(bs - ((bs + 32) >> 7));
    m.highCount = kBinScale;
    m.initEsc = kExpEscape[bs >> 10];
    m.numMasked = 1;
    m.charMask[m.Symbol(rs)] = m.escCount;
    m.prevSuccess = 0;
    m.foundState = 0;
  }
  return true;
}

// Walks suffixes, counting orderFall, until one has more states than are masked. The scale is the
// SEE estimate plus the unmasked frequencies, and the decode runs only among those symbols.
bool RarPpmd::DecodeMasked(Model& m) {
  uint32_t c = m.minContext;
  do {
    ++m.orderFall;
    c = m.Suffix(c);
    if (!m.ValidContext(c)) return false;
  } while (m.NumStats(c) == m.numMasked);
  m.minContext = c;
  const unsigned ns = m.NumStats(c);
  if (ns < m.numMasked || ns > 256) return false;
  const unsigned diff = ns - m.numMasked;
  const uint32_t stats = m.Stats(c);
  if (stats <= m.text || stats + ns * kState > m.heapEnd) return false;
  See* see;
  if (ns != 256) {
    const uint32_t suffix = m.Suffix(c);
    if (!m.ValidContext(suffix)) return false;
    // SEE column: suffix growth, a low SummFreq, more masked than unmasked, and hiBitsFlag (0 or
    // 8).
    see = &m.see[m.ns2Index[diff - 1]][(diff < m.NumStats(suffix) - ns) +
                                       2 * (m.SummFreq(c) < 11 * ns) + 4 * (m.numMasked > diff) +
                                       m.hiBitsFlag];
    m.scale = see->Mean();
  } else {
    see = &m.dummySee;
    m.scale = 1;
  }
  uint32_t found[256];
  unsigned n = 0, hiCnt = 0;
  uint32_t p = stats;
  const uint32_t end = stats + ns * kState;
  // Gathers exactly diff unmasked states and fails if fewer exist.
  for (unsigned left = diff; left > 0; --left) {
    while (p < end && m.charMask[m.Symbol(p)] == m.escCount) p += kState;
    if (p >= end) return false;
    hiCnt += m.Freq(p);
    found[n++] = p;
    p += kState;
  }
  m.scale += hiCnt;
  const int64_t count = CurrentCount(m);
  if (count < 0 || count >= m.scale) return false;
  if (count < hiCnt) {
    unsigned k = 0;
    hiCnt = 0;
    while ((hiCnt += m.Freq(found[k])) <= count) {
      if (++k >= n) return false;
    }
    p = found[k];
    m.highCount = hiCnt;
    m.lowCount = hiCnt - m.Freq(p);
    see->Update();
    m.foundState = p;
    m.Freq(p) = static_cast<uint8_t>(m.Freq(p) + 4);
    m.SetSummFreq(c, m.SummFreq(c) + 4);
    if (m.Freq(p) > kMaxFreq) m.Rescale();
    // A new escCount unmasks everything for the next symbol; on wrap to 0, DecodeChar clears the
    // mask.
    ++m.escCount;
    m.runLength = m.initRL;
  } else {
    m.lowCount = hiCnt;
    m.highCount = m.scale;
    // On an escape these are masked too, and numMasked = ns makes the next walk skip suffixes with
    // no extra states.
    for (unsigned k = 0; k < n; ++k) m.charMask[m.Symbol(found[k])] = m.escCount;
    see->summ = static_cast<uint16_t>(see->summ + m.scale);
    m.numMasked = ns;
  }
  return true;
}

// Returns a symbol 0..255, or -1 on any failure.
int RarPpmd::DecodeChar(RarBitInput& in) {
  if (!model_ || model_->minContext == 0) return -1;
  Model& m = *model_;
  if (!m.ValidContext(m.minContext)) return -1;
  const bool decoded = m.NumStats(m.minContext) != 1 ? DecodeInContext(m) : DecodeBinary(m);
  if (!decoded) return -1;
  Decode(m);
  // An escape: shorter contexts are tried with the symbols already ruled out masked.
  while (m.foundState == 0) {
    Normalize(in);
    if (!DecodeMasked(m)) return -1;
    Decode(m);
  }
  const int symbol = m.Symbol(m.foundState);
  const uint32_t successor = m.Successor(m.foundState);
  // Fast path: at full order with a real context as successor, no model update is needed.
  if (m.orderFall == 0 && successor > m.text && successor <= m.heapEnd - kUnit) {
    m.minContext = m.maxContext = successor;
  } else {
    m.UpdateModel();
    if (m.escCount == 0) m.ClearMask();
  }
  Normalize(in);
  if (in.overrun()) return -1;
  return symbol;
}
