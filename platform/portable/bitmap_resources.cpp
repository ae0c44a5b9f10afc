// Bitmap resources: the pictures compiled into the module.
#include "bitmap_resources.h"

const BitmapResource* FxFindBitmapResource(uint16_t id)
{
    return ModuleBitmap(id);
}
