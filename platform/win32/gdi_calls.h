#pragma once
// The system's device-context calls behind platform/win32/gdi.cpp. gdi.h declares the same call
// names with its own types, so the two cannot meet in one file: these forward with plain handles
// (void*) and the records by address (their layouts are the system's, checked on both sides).
#include <cstdint>

namespace gdicall {

uint32_t GetLastError();
void SetLastError(uint32_t error);

void* CreateCompatibleDC(void* dc);
int DeleteDC(void* dc);
void* GetDC(void* window);
int ReleaseDC(void* window, void* dc);
void* GetDesktopWindow();
int GetDeviceCaps(void* dc, int index);
uint32_t GetObjectType(void* object);
void* SelectObject(void* dc, void* object);
void* GetCurrentObject(void* dc, uint32_t type);
void* GetStockObject(int index);
int DeleteObject(void* object);
int GetObjectA(void* object, int size, void* buffer);

uint32_t SetTextColor(void* dc, uint32_t color);
uint32_t GetTextColor(void* dc);
uint32_t SetBkColor(void* dc, uint32_t color);
uint32_t GetBkColor(void* dc);
int SetBkMode(void* dc, int mode);
int GetBkMode(void* dc);
uint32_t SetTextAlign(void* dc, uint32_t align);
uint32_t GetTextAlign(void* dc);
int MoveToEx(void* dc, int x, int y, void* previousPoint);
int GetCurrentPositionEx(void* dc, void* point);
void* SelectPalette(void* dc, void* palette, int forceBackground);
uint32_t RealizePalette(void* dc);

void* CreatePen(int style, int width, uint32_t color);
void* CreatePenIndirect(const void* logPen);
void* CreateSolidBrush(uint32_t color);
void* CreateBrushIndirect(const void* logBrush);

uint32_t GetPixel(void* dc, int x, int y);
uint32_t SetPixel(void* dc, int x, int y, uint32_t color);
int LineTo(void* dc, int x, int y);
int FillRect(void* dc, const void* rect, void* brush);
int Rectangle(void* dc, int left, int top, int right, int bottom);
int RoundRect(void* dc, int left, int top, int right, int bottom, int ovalWidth, int ovalHeight);
int Ellipse(void* dc, int left, int top, int right, int bottom);
int BitBlt(void* dc, int x, int y, int width, int height, void* source, int sourceX, int sourceY, uint32_t rop);

void* CreateRectRgn(int left, int top, int right, int bottom);
void* CreateRectRgnIndirect(const void* rect);
int CombineRgn(void* destination, void* source1, void* source2, int mode);
int FillRgn(void* dc, void* region, void* brush);
int GetRgnBox(void* region, void* rect);
int PtInRegion(void* region, int x, int y);

void* CreateFontIndirectA(const void* logFont);
int TextOutA(void* dc, int x, int y, const char* text, int count);
int GetTextExtentPointA(void* dc, const char* text, int count, void* size);
int GetTextExtentPoint32A(void* dc, const char* text, int count, void* size);

void* CreateBitmap(int width, int height, uint32_t planes, uint32_t bitsPerPixel, const void* bits);
void* CreateCompatibleBitmap(void* dc, int width, int height);
// Bitmap resource id of the module that carries this code.
void* LoadModuleBitmap(uint16_t id);
int GetDIBits(void* dc, void* bitmap, uint32_t startRow, uint32_t rowCount, void* bits, void* info, uint32_t usage);
// A 32-bit top-down bitmap whose pixels the caller can reach (blue, green, red, 0); null on failure.
void* CreateTopDownDib(int width, int height, uint32_t** pixels);
void Flush();

}  // namespace gdicall
