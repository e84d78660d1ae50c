/*
 * Makes the platform's picture objects over bitmaps through OleCreatePictureIndirect and reads
 * their bitmap handles back. `pictureOwningBitmap` holds the bitmap in an `OwnedBitmap` until
 * creation succeeds, so a failed creation deletes the bitmap and a successful one leaves it to the
 * picture. The readers differ on failure: `pictureHandle` and `bitmapHandle` raise, while
 * `pictureBitmap` returns null.
 */
#include "picture.h"

#include "handles.h"
#include "platform.h"
#include "runtime_error.h"

namespace velmora::runtime {
namespace {

// What OleCreatePictureIndirect is to make: a picture of `type`, holding
// `bitmap` where the type is PICTYPE_BITMAP.
PICTDESC describedPicture(UINT type, HBITMAP bitmap) {
    PICTDESC description{};
    // The platform expects this field to hold the structure's size.
    description.cbSizeofstruct = sizeof(description);
    description.picType = type;
    description.bmp.hbitmap = bitmap;
    return description;
}

}  // namespace

HRESULT createBitmapPicture(CreatePictureFunction& create, HBITMAP bitmap, REFIID pictureInterface, BOOL ownsBitmap,
                            void** picture) {
    PICTDESC description = describedPicture(PICTYPE_BITMAP, bitmap);
    // Taking the binding as a parameter lets callers pass either declared
    // OleCreatePictureIndirect, or a test's substitute.
    return create(&description, pictureInterface, ownsBitmap, picture);
}

PictureObject pictureOwningBitmap(HBITMAP bitmap) {
    OwnedBitmap owned(bitmap);  // deleted here if no picture takes it
    PictureObject picture;
    // If creation fails, the raised error leaves `owned` to delete the bitmap.
    raiseOnFailure(createBitmapPicture(oleaut32::OleCreatePictureIndirect, bitmap, IID_IPictureDisp, TRUE,
                                       reinterpret_cast<void**>(picture.receive())));
    // The picture now deletes the bitmap, so this owner must not delete it as well.
    owned.release();
    return picture;
}

PictureObject emptyPicture() {
    PICTDESC description = describedPicture(PICTYPE_NONE, nullptr);
    PictureObject picture;
    // There is no bitmap to own, so ownership is FALSE.
    raiseOnFailure(oleaut32::OleCreatePictureIndirect(&description, IID_IPictureDisp, FALSE,
                                                      reinterpret_cast<void**>(picture.receive())));
    return picture;
}

OLE_HANDLE pictureHandle(IPictureDisp* picture) {
    DISPPARAMS noArguments{};
    VARIANT result;
    VariantInit(&result);
    raiseOnFailure(picture->Invoke(DISPID_PICT_HANDLE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                   &noArguments, &result, nullptr, nullptr));
    // Converting in place to VT_I4 reads the handle as a 32-bit value, whatever numeric type the
    // property was returned as.
    const HRESULT converted = VariantChangeType(&result, &result, 0, VT_I4);
    const OLE_HANDLE handle = SUCCEEDED(converted) ? static_cast<OLE_HANDLE>(result.lVal) : 0;
    // The variant is cleared before a failed conversion raises, so it is freed on that path too.
    VariantClear(&result);
    raiseOnFailure(converted);
    return handle;
}

HBITMAP bitmapHandle(IPicture* picture) {
    if (!picture) throw RuntimeError::objectNotSet();
    OLE_HANDLE handle = 0;
    raiseOnFailure(picture->get_Handle(&handle));
    return bitmapOfHandle(handle);
}

HBITMAP pictureBitmap(IPictureDisp* picture) {
    if (!picture) return nullptr;
    const ComPtr<IPicture> view = ComPtr<IPictureDisp>::share(picture).as<IPicture>();
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    // The checks stop at the first failure, so the handle is read only from a bitmap picture; a
    // picture without the IPicture view gives null.
    if (!view || FAILED(view->get_Type(&type)) || type != PICTYPE_BITMAP || FAILED(view->get_Handle(&handle))) {
        return nullptr;
    }
    return bitmapOfHandle(handle);
}

}  // namespace velmora::runtime
