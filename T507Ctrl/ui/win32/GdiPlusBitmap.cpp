#include "ui/win32/GdiPlusBitmap.h"

#include "base/win32/UniqueHandle.h"

#include <map>
#include <mutex>
#include <tuple>

void GdiPlusBitmap::Take(std::unique_ptr<Gdiplus::Bitmap> bitmap)
{
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) bitmap_ = std::move(bitmap);
}

namespace {

// A file as it was when decoded: a rewritten file is decoded again.
struct PictureKey {
    std::wstring path;
    FILETIME written{};
    DWORD sizeHigh = 0;
    DWORD sizeLow = 0;

    bool operator<(const PictureKey& other) const
    {
        return std::tie(path, written.dwHighDateTime, written.dwLowDateTime, sizeHigh, sizeLow) <
               std::tie(other.path, other.written.dwHighDateTime, other.written.dwLowDateTime, other.sizeHigh,
                        other.sizeLow);
    }
};

// Pictures decoded in this process, as long as something holds them; the weak
// references never keep a bitmap beyond its last holder (nor past GDI+ shutdown).
std::mutex pictureCacheLock;
std::map<PictureKey, std::weak_ptr<Gdiplus::Bitmap>> pictureCache;

// The file's pixels in a bitmap of their own. A bitmap made from a file keeps its
// decoder (and with it a second copy of the pixels under Wine, the file open under
// Windows) for as long as it lives; the copy holds neither.
std::unique_ptr<Gdiplus::Bitmap> DecodedCopy(const std::wstring& path)
{
    Gdiplus::Bitmap decoded(path.c_str());
    if (decoded.GetLastStatus() != Gdiplus::Ok) return nullptr;
    const Gdiplus::Rect whole(0, 0, static_cast<INT>(decoded.GetWidth()), static_cast<INT>(decoded.GetHeight()));
    return std::unique_ptr<Gdiplus::Bitmap>(decoded.Clone(whole, decoded.GetPixelFormat()));
}

}  // namespace

bool GdiPlusBitmap::Load(const std::wstring& path)
{
    bitmap_.reset();
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        Take(std::make_unique<Gdiplus::Bitmap>(path.c_str()));   // GDI+ gives the failure
        return bitmap_ != nullptr;
    }
    const PictureKey key{path, attributes.ftLastWriteTime, attributes.nFileSizeHigh, attributes.nFileSizeLow};
    std::lock_guard<std::mutex> lock(pictureCacheLock);
    if (auto shared = pictureCache[key].lock()) {
        bitmap_ = std::move(shared);
        return true;
    }
    Take(DecodedCopy(path));
    if (bitmap_) {
        std::erase_if(pictureCache, [](const auto& entry) { return entry.second.expired(); });
        pictureCache[key] = bitmap_;
    }
    return bitmap_ != nullptr;
}

bool GdiPlusBitmapResource::LoadBitmapResource(HINSTANCE module, UINT resourceId)
{
    Reset();
    UniqueBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap) return false;
    // The GDI+ bitmap is a copy: the GDI bitmap can go right away.
    Take(std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Bitmap::FromHBITMAP(bitmap.Get(), nullptr)));
    return static_cast<bool>(*this);
}
