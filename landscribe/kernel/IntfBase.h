// The platform's base of reference-counted interfaces: an interface
// identifier and the three first slots (query, add reference, release).
#pragma once

#include <cstdint>
#include <cstring>

struct TGUID {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
};
static_assert(sizeof(TGUID) == 16);

[[nodiscard]] inline bool IsEqualGUID(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof(TGUID)) == 0; }

// Results of QueryInterface.
constexpr int32_t S_OK_INTF = 0;
constexpr int32_t E_NOINTERFACE_INTF = int32_t(0x80004002u);

// Slot 0 QueryInterface, slot 1 AddRef, slot 2 Release.
class IInterface {
 public:
  virtual int32_t QueryInterface(const TGUID& IID, void** Obj) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IInterface() = default;
};

extern const TGUID IID_IInterface;
