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

// The cache's key for the file as it is now; false when the file is not there.
bool KeyOf(const std::wstring& path, PictureKey& key)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) return false;
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    key = {path, attributes.ftLastWriteTime, attributes.nFileSizeHigh, attributes.nFileSizeLow};
    return true;
}

std::shared_ptr<Gdiplus::Bitmap> Cached(const PictureKey& key)
{
    std::lock_guard<std::mutex> lock(pictureCacheLock);
    const auto found = pictureCache.find(key);
    return found != pictureCache.end() ? found->second.lock() : nullptr;
}

// The file's picture, from the cache or decoded now (and then cached); null on failure.
std::shared_ptr<Gdiplus::Bitmap> Picture(const std::wstring& path)
{
    PictureKey key;
    if (!KeyOf(path, key)) return nullptr;
    if (auto shared = Cached(key)) return shared;
    std::shared_ptr<Gdiplus::Bitmap> decoded = DecodedCopy(path);
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) return nullptr;
    std::lock_guard<std::mutex> lock(pictureCacheLock);
    std::erase_if(pictureCache, [](const auto& entry) { return entry.second.expired(); });
    pictureCache[key] = decoded;
    return decoded;
}

}  // namespace

bool GdiPlusBitmap::Load(const std::wstring& path)
{
    Reset();
    bitmap_ = Picture(path);
    return bitmap_ != nullptr;
}

bool GdiPlusBitmap::LoadWhenNeeded(const std::wstring& path)
{
    Reset();
    PictureKey key;
    if (!KeyOf(path, key)) return false;
    bitmap_ = Cached(key);
    if (!bitmap_) pendingPath_ = path;
    return true;
}

Gdiplus::Bitmap* GdiPlusBitmap::Get() const
{
    if (!pendingPath_.empty()) {
        bitmap_ = Picture(pendingPath_);
        pendingPath_.clear();
    }
    return bitmap_.get();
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
