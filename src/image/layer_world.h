#pragma once
// A host layer or host buffer held as a TQXWorld view for the length of a render: checked out of
// the host (MakeTQXWorld) or wrapped in place (WrapHostWorld), and given back by the destructor.
#include <cstdint>

#include "host_records.h"
#include "image/tqx_world.h"
#include "memory_exception.h"

class EffectBase;

// Result codes besides 0 and the host's own.
inline constexpr int32_t kLayerErrNoPrivateBuffer = 512;  // the host could not make the private buffer
// The layer is already checked out through this object, the buffer has no pixels, or the image
// cannot be addressed with 16-bit row steps (wider than 8191 pixels, taller than 32767 rows, 32768 row bytes
// or more).
inline constexpr int32_t kLayerErrBadLayer = 516;

inline constexpr const char kDoublyCheckedOutMessage[] = "MakeTQXWorld: Doubly Checked out layer";
inline constexpr const char kLayerTooLargeMessage[] =
    "Layer too large to process (more than 8191 pixels wide, 32767 rows or 32767 bytes a row)";

class LayerWorld : public CObject
{
  public:
    // Checks layer parameter paramIndex out at the current time and shows it at height x width
    // (0 = the layer's own). Its result is kept in status; a layer's users test checkedOut and the
    // view.
    LayerWorld(EffectBase* owner, int16_t paramIndex, int16_t height, int16_t width);
    // Views a buffer the host handed over; copy 1 views a private copy made by the host instead.
    // Its result is kept in status: a buffer that cannot be viewed fails the render.
    LayerWorld(EffectBase* owner, HostWorld* buffer, int copy);
    // Checks the parameter back in after any successful checkout, disposes of the private buffer
    // and frees the view.
    ~LayerWorld();
    LayerWorld(const LayerWorld&) = delete;
    LayerWorld& operator=(const LayerWorld&) = delete;

    // 0, kLayerErrNoPrivateBuffer, kLayerErrBadLayer, or the host's code from its checkout or copy.
    int32_t MakeTQXWorld(int16_t paramIndex, int16_t height, int16_t width);
    // 0, kLayerErrBadLayer (no pixels, or too large), kLayerErrNoPrivateBuffer, or the host's code
    // from its copy.
    int32_t WrapHostWorld(HostWorld* buffer);

    HostParamDef paramDef{};      // filled by the host's checkout
    uint8_t checkedOut = 0;       // 1 once a checkout gave a layer with pixels: the layer is present
    TQXWorld world;               // the view users read
    uint8_t makePrivateCopy = 0;  // 1 when the view shows a private copy
    HostWorld privateWorld{};     // the host's private buffer
    uint8_t ownsPrivateWorld = 0;
    EffectBase* effect = nullptr;
    // 1 after every successful checkout, also one without pixels: the destructor checks in then.
    uint8_t mustCheckIn = 0;
    // What the constructor's MakeTQXWorld or WrapHostWorld answered.
    int32_t status = 0;

  private:
    // Views a host world (negative row bytes = rows stored bottom-up), refusing one too large.
    int32_t ViewHostWorld(const HostWorld& host);
};
