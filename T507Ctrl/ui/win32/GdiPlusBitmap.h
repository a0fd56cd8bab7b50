#pragma once

#include <memory>
#include <string>

#include "ui/win32/GdiPlus.h"

// Holds one GDI+ bitmap, absent until a load succeeds. Bitmaps loaded from the same
// unchanged file are one decoded bitmap shared by every holder, only ever drawn from.
// A picture that may never be shown can be taken when first needed instead.
class GdiPlusBitmap {
public:
    GdiPlusBitmap() = default;
    virtual ~GdiPlusBitmap() = default;
    GdiPlusBitmap(const GdiPlusBitmap&) = delete;
    GdiPlusBitmap& operator=(const GdiPlusBitmap&) = delete;

    // Drops what is held and takes the file's picture, decoding it unless another
    // holder already has it; true exactly when GDI+ succeeded.
    bool Load(const std::wstring& path);
    // Drops what is held and takes the file's picture when it is first drawn or
    // measured (at once when another holder has it decoded); true when the file is
    // there. A file that then cannot be decoded leaves the holder empty.
    bool LoadWhenNeeded(const std::wstring& path);
    void Reset()
    {
        bitmap_.reset();
        pendingPath_.clear();
    }

    // The picture, decoded now if it was left for later; null when there is none.
    Gdiplus::Bitmap* Get() const;
    // Holds a picture or a file to take it from.
    explicit operator bool() const { return bitmap_ != nullptr || !pendingPath_.empty(); }
    int Width() const { return Get() != nullptr ? static_cast<int>(bitmap_->GetWidth()) : 0; }
    int Height() const { return Get() != nullptr ? static_cast<int>(bitmap_->GetHeight()) : 0; }

protected:
    void Take(std::unique_ptr<Gdiplus::Bitmap> bitmap);

private:
    mutable std::shared_ptr<Gdiplus::Bitmap> bitmap_;
    mutable std::wstring pendingPath_;
};

// A GDI+ bitmap that may also come from a bitmap resource of the program.
class GdiPlusBitmapResource : public GdiPlusBitmap {
public:
    // Drops what is held and converts the bitmap resource; true on success.
    bool LoadBitmapResource(HINSTANCE module, UINT resourceId);
};
