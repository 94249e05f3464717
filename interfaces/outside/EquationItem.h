// The parsed items of an audio equation and the list that holds them, as
// they cross the boundary to the equation parser libraries
// (EquationParserApi.h): their virtual functions stand in slot order, and
// the slot numbers are part of the contract. The lists of common/
// EquationItem.h implement them for each chip family.
#pragma once
#include "common/CUList.h"
#include "common/CUStringList.h"

#include <cstdint>

class I_CUErrHandler;

// One item of an equation. The meaning of the numbers and further values
// is set by the parser libraries (EquationParserApi.h names them).
class I_EquationItem {
 public:
  // 0 a sound item, any other value a silence.
  virtual uint8_t GetKind() = 0;  // 0
  // 0 means "repeat endlessly".
  virtual int32_t GetRepeatCount() = 0;  // 1
  // A channel name, or a text that ends in the channel number.
  virtual const char* GetChannel() = 0;  // 2
  virtual int32_t GetNumber1() = 0;      // 3
  virtual int32_t GetNumber2() = 0;      // 4
  // 0 or less when not given.
  virtual int32_t GetSampleRate() = 0;      // 5
  virtual uint32_t GetSilenceLength() = 0;  // 6 milliseconds
  virtual int32_t GetNumber5() = 0;         // 7
  virtual int32_t GetNumber6() = 0;         // 8
  // The resolved file path; empty until resolved.
  virtual const char* GetFilePath() = 0;           // 9
  virtual const char* GetResourceName() = 0;       // 10
  virtual int32_t GetNumber7() = 0;                // 11
  virtual void SetRepeatCount(int32_t count) = 0;  // 12
  // Text setters take NUL-terminated text; null is the empty text.
  virtual void SetChannel(const char* channel) = 0;    // 13
  virtual void SetNumber1(int32_t value) = 0;          // 14
  virtual void SetNumber2(int32_t value) = 0;          // 15
  virtual void SetSampleRate(int32_t rate) = 0;        // 16
  virtual void SetNumber5(int32_t value) = 0;          // 17
  virtual void SetNumber6(int32_t value) = 0;          // 18
  virtual void SetFilePath(const char* path) = 0;      // 19
  virtual void SetResourceName(const char* name) = 0;  // 20
  // 0 or less when not given.
  virtual int32_t GetTempo() = 0;            // 21
  virtual void SetTempo(int32_t tempo) = 0;  // 22
  // Makes the item a sound item (kind 0).
  virtual void MarkAsSound() = 0;               // 23
  virtual int32_t GetFurther1() = 0;            // 24
  virtual void SetFurther1(int32_t value) = 0;  // 25
  virtual int32_t GetFurther2() = 0;            // 26
  virtual void SetFurther2(int32_t value) = 0;  // 27
  virtual int32_t GetFurther3() = 0;            // 28
  virtual void SetFurther3(int32_t value) = 0;  // 29
  // Last, so that it shifts no slot. Items are destroyed by the list that
  // owns them, never by a reader.
  virtual ~I_EquationItem() = default;  // 30
};

// What the R630 resolve asks of the project (the module information hub in
// the build): the key of the project's resource with that title, which is
// the resource's file path. Null when the project has no such resource.
// The text stays owned by the context.
class I_EquationProjectContext {
 public:
  virtual const char* FindResourceKey(const char* title) = 0;

 protected:
  ~I_EquationProjectContext() = default;
};

// The list of one equation's items, in slot order after the list slots
// 0 to 8 (count, reset to head, reset to tail, next, previous, item at
// index, find by id, add reference, release).
class I_EquationItemList : public I_CUList<I_EquationItem> {
 public:
  // The printed equation, kept after the first call: a later call returns
  // the kept text even when items changed. Null when the list's family
  // cannot print. The text stays owned by the list.
  virtual const char* FormatEquation() = 0;  // 9
  // Sets the kept text (null: empty); the parser library prints through it.
  virtual void SetEquationText(const char* text) = 0;  // 10
  // Destroys the list whatever its reference count.
  virtual void Destroy() = 0;  // 11
  // Resolves a sound item to its file (and, for the chip families with
  // channel lists, checks its channel): 1, or 0 after reporting why. The
  // project context and the search folders may be null.
  virtual int32_t ResolveItem(I_EquationItem* item, I_EquationProjectContext* context,
                              I_CUStringList* folders) = 0;  // 12
  // Appends a copy of a parser result item (the R630 family cuts a silence
  // into pieces): 1, or 0 after reporting why.
  virtual int32_t AddItemFrom(I_EquationItem* item) = 0;  // 13

 protected:
  ~I_EquationItemList() = default;
};
