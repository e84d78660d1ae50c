// The platform's picture objects (IPicture / IPictureDisp) as the programs
// use them: made from bitmaps they own, and their handles.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include "com_ptr.h"
#include "platform.h"

namespace velmora::runtime {

using PictureObject = ComPtr<IPictureDisp>;

// Asks the platform through `create` (a binding of OleCreatePictureIndirect)
// for a picture object that shows `bitmap`, as the interface
// `pictureInterface`; with `ownsBitmap` non-zero the picture deletes the
// bitmap when its last reference goes. Returns the platform's result;
// `*picture` is set only on success.
HRESULT createBitmapPicture(CreatePictureFunction& create, HBITMAP bitmap, REFIID pictureInterface, BOOL ownsBitmap,
                            void** picture);

// A picture object that owns `bitmap` (deleted when its last reference goes).
// On failure the bitmap is deleted and a run-time error raised.
PictureObject pictureOwningBitmap(HBITMAP bitmap);

// A picture object without an image (its handle is 0).
PictureObject emptyPicture();

// The picture's handle, read through its dispatch interface (dispatch
// identifier 0, no arguments); a failure code raises a run-time error.
OLE_HANDLE pictureHandle(IPictureDisp* picture);

// The bitmap a picture's handle stands for.
inline HBITMAP bitmapOfHandle(OLE_HANDLE handle) { return reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)); }

// The bitmap handle of a picture, read through its IPicture interface: no
// picture raises "Object variable not set", a failure code a run-time error.
HBITMAP bitmapHandle(IPicture* picture);

// The bitmap a picture shows, or 0 for a picture of another kind or none;
// raises nothing.
HBITMAP pictureBitmap(IPictureDisp* picture);

}  // namespace velmora::runtime
