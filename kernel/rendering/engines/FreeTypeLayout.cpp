// Measuring and drawing of CFreeType: string slots, layout, work bitmaps, halo and underline.

#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/engines/FreeType.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kCentredAnchor = 34;
constexpr double kDegree = 0.01745327777777778; // pi taken as 3.14159
// Estimated character width per point, used to choose a work bitmap before the real width is
// known: 10 characters at 13 points are taken as 100 pixels.
constexpr double kCharWidthFactor = 10.0 / 13.0;
constexpr int32_t kExtraWidthStep = 100;
constexpr int32_t kMaxExtraSide = 8192;

// Covers the Hebrew block and the range from Arabic to Arabic Supplement, which includes Syriac.
bool RightToLeft(char16_t c) {
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x077F);
}

int32_t RoundAway(double v) {
    return static_cast<int32_t>(std::round(v));
}

uint32_t LittleEndian(const std::array<uint8_t, 4>& bytes) {
    return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

// The first unit alone decides whether the whole run is reversed. The result is either the
// caller's own pointer or the buffer of m_reversed, so it must be used up before m_reversed
// changes; MeasureText and DrawText clear that buffer when they are done.
const char16_t* CFreeType::PrepareText(const char16_t* text, int32_t length) {
    if (length <= 0 || !RightToLeft(text[0]))
        return text;
    m_reversed.assign(text, static_cast<size_t>(length));
    std::reverse(m_reversed.begin(), m_reversed.end());
    return m_reversed.c_str();
}

// Takes the next free slot, fills it with glyph indices whose images are still null, and records
// the slot number in the label if there is one. Layout loads the images later.
int32_t CFreeType::NewStringSlot(LabelRecord* label, const char16_t* text, int32_t length) {
    const int32_t slot = m_nextSlot;
    // A slot holds 512 glyph records: longer texts are laid out up to there.
    const int32_t count = std::clamp(length, 0, kSlotGlyphs);
    auto& records = m_slotGlyphs[static_cast<size_t>(slot)];
    for (int32_t i = 0; i < count; ++i)
        records[static_cast<size_t>(i)] = {GlyphIndexOf(m_handle.get(), text[i]), nullptr};
    ++m_nextSlot;
    // Keeps m_nextSlot a valid index at all times: with 4 rows, handing out slot 3 makes it 4 and
    // the tables grow at once. Resizing can invalidate the reference taken above, so the writes
    // below index the tables afresh.
    if (m_nextSlot >= static_cast<int32_t>(m_slotGlyphs.size())) {
        const size_t grown = m_slotGlyphs.size() + kSlotGrowth;
        m_slotGlyphs.resize(grown);
        m_slotImages.resize(grown, std::array<FT_Glyph, kSlotGlyphs>{});
        m_slotContext.resize(grown);
        m_slotLength.resize(grown);
    }
    m_slotLength[static_cast<size_t>(slot)] = count;
    m_slotContext[static_cast<size_t>(slot)] = StringContext{};
    if (label != nullptr)
        label->stringSlot = slot;
    return slot;
}

// Gives each record its unpositioned glyph image, from the cache row of the current font size
// where possible. The records borrow these images and must not free them. A glyph that fails to
// load keeps a null image, which Layout and Render skip.
void CFreeType::LoadGlyphs(GlyphRecord* records, int32_t count) {
    std::vector<GlyphRecord>* row = SlotRow(m_cacheRow);
    for (int32_t i = 0; i < count; ++i) {
        GlyphRecord& record = records[i];
        record.image = nullptr;
        if (row == nullptr || m_face == nullptr)
            continue;
        if (record.index < row->size() && (*row)[record.index].image != nullptr) {
            record.image = (*row)[record.index].image;
            continue;
        }
        // FT_Get_Glyph takes the image out of the face's glyph slot, which the next FT_Load_Glyph
        // overwrites.
        FT_Glyph image = nullptr;
        if (FT_Load_Glyph(m_face, record.index, m_handle->loadFlags) != 0 ||
            FT_Get_Glyph(m_face->glyph, &image) != 0)
            continue;
        // A glyph index beyond the row (a face with more glyphs than the font registered for
        // the slot) grows the row; the index was accepted by the face, so it is bounded.
        if (record.index >= row->size())
            row->resize(static_cast<size_t>(record.index) + 1);
        (*row)[record.index] = {record.index, image};
        record.image = image;
    }
}

// Places a copy of each glyph around the middle of the current work bitmap and returns the pixel
// size of their joint box, 0 x 0 if nothing was placed. Positions depend on the bitmap's width and
// rows, so a string must be laid out again after a switch to another bitmap. With load false the
// records must already hold their images.
CFreeType::Extent CFreeType::Layout(GlyphRecord* records, FT_Glyph* positioned, int32_t count,
                                    const StringContext& context, bool load) {
    if (load)
        LoadGlyphs(records, count);
    m_descent = 0;
    const WorkBitmap& w = *m_current;
    FT_Vector extent{0, 0};
    for (int32_t i = 0; i < count; ++i)
        if (records[i].image != nullptr) {
            // Glyph advances are 16.16 fixed point, while the pen works in 26.6. Ten pixels are
            // 655360, and shifting by 10 gives 640, which is 10 x 64.
            extent.x += records[i].image->advance.x >> 10;
            extent.y += records[i].image->advance.y >> 10;
        }
    // The centring factor is a 16.16 fraction of the text's extent: 0x8000 would move the start
    // back by half of it.
    FT_Vector offset{FT_MulFix(extent.x, context.centring), FT_MulFix(extent.y, context.centring)};
    const bool rotate = context.rotated;
    // The offset is turned together with the glyphs; otherwise a rotated text would swing away
    // from the middle of the bitmap.
    if (rotate && m_face != nullptr && FT_IS_SCALABLE(m_face))
        FT_Vector_Transform(&offset, &m_matrix);
    // The pen starts at the middle in 1/64 pixels: a width of 300 gives 9600 before the offset is
    // taken off.
    FT_Vector pen{long{64} * (w.width / 2) - offset.x, long{64} * (w.rows - w.rows / 2) - offset.y};
    bool boxed = false;
    FT_BBox box{0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        if (records[i].image == nullptr)
            continue;
        // The cached image is shared by all uses of the glyph and has to stay at the origin, so a
        // copy is moved instead.
        FT_Glyph copy = nullptr;
        if (FT_Glyph_Copy(records[i].image, &copy) != 0)
            continue;
        bool moved = true;
        // FT_Glyph_Transform does not handle bitmap glyphs. They are shifted by whole pixels and
        // stay upright, even when the path of the pen is rotated.
        if (copy->format == FT_GLYPH_FORMAT_BITMAP) {
            auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(copy);
            bitmap->left += static_cast<FT_Int>(pen.x >> 6);
            bitmap->top += static_cast<FT_Int>(pen.y >> 6);
        } else {
            moved = FT_Glyph_Transform(copy, rotate ? &m_matrix : nullptr, &pen) == 0;
        }
        // The pen has not moved yet, so the next glyph takes the place of one that could not be
        // transformed.
        if (!moved) {
            FT_Done_Glyph(copy);
            continue;
        }
        FT_Vector advance{records[i].image->advance.x >> 10, records[i].image->advance.y >> 10};
        if (rotate)
            FT_Vector_Transform(&advance, &m_matrix);
        pen.x += advance.x;
        pen.y += advance.y;
        // The same slot can be laid out twice, for a wider bitmap or for a rotation; the copy from
        // the earlier pass is freed before it is replaced.
        if (positioned[i] != nullptr)
            FT_Done_Glyph(positioned[i]);
        positioned[i] = copy;
        FT_BBox glyphBox;
        FT_Glyph_Get_CBox(copy, FT_GLYPH_BBOX_PIXELS, &glyphBox);
        // A glyph without an outline, such as a space, has an all-zero box. It has moved the pen
        // already, but merging its box would stretch the result to the corner of the bitmap.
        if (glyphBox.xMin == 0 && glyphBox.yMin == 0 && glyphBox.xMax == 0 && glyphBox.yMax == 0)
            continue;
        if (glyphBox.yMin < (pen.y >> 6))
            m_descent = static_cast<int32_t>((pen.y >> 6) - glyphBox.yMin);
        if (!boxed) {
            box = glyphBox;
            boxed = true;
        } else {
            box.xMin = std::min(box.xMin, glyphBox.xMin);
            box.yMin = std::min(box.yMin, glyphBox.yMin);
            box.xMax = std::max(box.xMax, glyphBox.xMax);
            box.yMax = std::max(box.yMax, glyphBox.yMax);
        }
    }
    return {static_cast<int32_t>(box.xMax - box.xMin), static_cast<int32_t>(box.yMax - box.yMin)};
}

// Blits the positioned glyphs of a slot into the current work bitmap. With release true the images
// are freed as they are drawn, so that must be the last pass over the slot.
void CFreeType::Render(int32_t slot, const std::array<uint8_t, 4>& colour, bool release) {
    auto& records = m_slotGlyphs[static_cast<size_t>(slot)];
    auto& images = m_slotImages[static_cast<size_t>(slot)];
    const uint32_t value = LittleEndian(colour);
    const int32_t count = m_slotLength[static_cast<size_t>(slot)];
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (records[i].image == nullptr || images[i] == nullptr)
            continue;
        BlitBitmap source;
        int32_t left = 0;
        int32_t top = 0;
        int32_t ax = 0;
        int32_t ay = 0;
        FT_Glyph rendered = nullptr;
        if (GlyphToBlitSource(m_handle.get(), images[i], &source, &left, &top, &ax, &ay,
                              &rendered) == 0) {
            // FreeType counts top upwards from the bottom while the bitmap's rows are counted
            // downwards: with 100 rows and top 70 the glyph starts at row 30. The area is noted
            // for CopyToBlock, which may skip pixels that were not noted.
            NoteDrawn(source, left, m_current->rows - top);
            BlitGlyph(&m_current->bitmap, &source, left, m_current->rows - top, value);
        }
        // The conversion may have created a temporary bitmap glyph; it is freed even when the
        // conversion reports an error.
        if (rendered != nullptr)
            FT_Done_Glyph(rendered);
        if (release) {
            FT_Done_Glyph(images[i]);
            images[i] = nullptr;
        }
    }
}

// Starts from the bitmap chosen for the font size. The cursor is set with it because EnsureBitmap
// walks on from there to wider ones.
void CFreeType::SelectSizeBitmap(LabelRecord* label) {
    label->workBitmap = m_sizeBitmap;
    m_cursor = m_sizeBitmap;
    m_current = &m_fixed[static_cast<size_t>(m_sizeBitmap)];
}

// Moves on through the fixed bitmaps until one is wide enough, and creates an extra one after the
// last. A label with an angle starts no lower than bitmap 8. The chosen number is stored in the
// label so that DrawText can find the same bitmap again.
void CFreeType::EnsureBitmap(LabelRecord* label, int32_t needed) {
    for (;;) {
        if (label->angle != 0 && label->workBitmap < 8) {
            m_current = &m_fixed[8];
            m_cursor = 8;
            label->workBitmap = 8;
        }
        if (m_current->width >= needed)
            return;
        if (m_cursor < kFixedBitmaps - 1) {
            ++m_cursor;
            m_current = &m_fixed[static_cast<size_t>(m_cursor)];
            label->workBitmap = m_cursor;
            continue;
        }
        break;
    }
    auto work = std::make_unique<WorkBitmap>();
    // Three times the point size, made even: 12.4 points give 37.2, then 37, then 38. A label with
    // a positive angle gets a square bitmap instead, since its text may run in the vertical
    // direction.
    int32_t rows = RoundAway(3 * m_pointSize);
    if (rows % 2 != 0)
        ++rows;
    const int32_t width = ExtraBitmapWidth(needed);
    if (label->angle > 0)
        rows = width;
    rows = std::clamp(rows, 0, kMaxExtraSide);
    // If creation fails, m_current and the label's bitmap number stay as they were, so the caller
    // carries on with a narrower bitmap than it asked for.
    if (CreateBlitBitmap(bmRgb24, 256, width, rows, &work->bitmap) != 0)
        return;
    work->width = static_cast<uint16_t>(width);
    work->rows = static_cast<uint16_t>(rows);
    m_extra.push_back(std::move(work));
    m_current = m_extra.back().get();
    // Extra bitmaps are numbered straight after the fixed ones: the first has the number
    // kFixedBitmaps.
    label->workBitmap = kFixedBitmaps - 1 + static_cast<int32_t>(m_extra.size());
}

int32_t CFreeType::ExtraBitmapWidth(int32_t needed) {
    int32_t width = RoundAway(1.5 * needed);
    // The width goes to the next multiple of 100 above one and a half times the need: 410 gives
    // 615 and then 700, and 400 gives 600 and also 700.
    width = width - width % kExtraWidthStep + kExtraWidthStep;
    // Very large print sizes would ask for bitmaps of gigabytes (rotated ones are square):
    // an extra bitmap is at most kMaxExtraSide pixels each way and the text is clipped to it.
    return std::min(width, kMaxExtraSide);
}

// Builds the rotation matrix and returns whether the label is to be rotated. Angles outside 0 <
// angle <= 360, and values that are not numbers, return false and leave the old matrix in place,
// so the matrix may be used only when the result is true.
bool CFreeType::SetMatrixFromAngle(double angle) {
    if (!(angle > 0 && angle <= 360))
        return false;
    double a = angle;
    // Angles from 90 to 270 are turned by half a circle so that the text is not upside down: 135
    // becomes 315 and 200 becomes 20.
    if (a >= 180 && a <= 270)
        a -= 180;
    else if (a >= 90 && a < 180)
        a += 180;
    const double theta = a * kDegree;
    // Matrix entries are 16.16 fixed point, where 65536 is 1.0; at 30 degrees yx is close to
    // 32768.
    m_matrix.xx = static_cast<FT_Fixed>(std::trunc(std::cos(theta) * 65536));
    m_matrix.yy = m_matrix.xx;
    m_matrix.yx = static_cast<FT_Fixed>(std::trunc(std::sin(theta) * 65536));
    m_matrix.xy = -m_matrix.yx;
    return true;
}

// A label without a slot gets one, and its layout is kept for DrawText. Without a label, or when
// the label already has a slot, the text is laid out in temporary arrays that are released here.
// Both ways lay out at most kSlotGlyphs glyphs.
bool CFreeType::MeasureText(LabelRecord* label, const char16_t* text, int32_t length,
                            int32_t* width, int32_t* height) {
    if (m_initialized == 0)
        return false;
    Extent extent;
    if (text != nullptr && length > 0) {
        const char16_t* prepared = PrepareText(text, length);
        if (label != nullptr && label->stringSlot == LabelRecord::kNoSlot) {
            const int32_t slot = NewStringSlot(label, prepared, length);
            SelectSizeBitmap(label);
            EnsureBitmap(label, RoundAway(m_pointSize * length * kCharWidthFactor));
            auto* records = m_slotGlyphs[static_cast<size_t>(slot)].data();
            auto* images = m_slotImages[static_cast<size_t>(slot)].data();
            const int32_t count = m_slotLength[static_cast<size_t>(slot)];
            const StringContext context = m_slotContext[static_cast<size_t>(slot)];
            extent = Layout(records, images, count, context, true);
            // The bitmap was chosen by an estimate. If the real width does not fit, a wider one is
            // taken and the glyphs are placed again around its middle.
            if (extent.width >= m_current->width) {
                EnsureBitmap(label, extent.width + 10);
                extent = Layout(records, images, count, context, true);
            }
            label->verticalOffset = static_cast<int16_t>(m_descent);
        } else {
            std::array<GlyphRecord, kSlotGlyphs> records{};
            std::array<FT_Glyph, kSlotGlyphs> images{};
            const int32_t count = std::min(length, kSlotGlyphs);
            for (int32_t i = 0; i < count; ++i)
                records[static_cast<size_t>(i)].index = GlyphIndexOf(m_handle.get(), prepared[i]);
            extent = Layout(records.data(), images.data(), count, StringContext{}, true);
            // The positioned copies belong to this call. The images in the records belong to the
            // cache and are left alone.
            for (FT_Glyph image : images)
                if (image != nullptr)
                    FT_Done_Glyph(image);
        }
        m_reversed.clear();
    }
    if (label != nullptr)
        label->extent = {extent.width, extent.height};
    // The label's extent was stored above without the underline, and only the caller's height
    // includes it: with shift 3 and offset -2 the caller gets 5 more.
    if (m_underline != 0)
        extent.height += m_underlineShift - m_underlineOffset;
    if (width != nullptr)
        *width = extent.width;
    if (height != nullptr)
        *height = extent.height;
    return true;
}

// Fills the buffer as one run of 3-byte pixels, so it relies on rows without padding.
void CFreeType::FillWork(const std::array<uint8_t, 4>& colour) {
    uint8_t* buffer = m_current->bitmap.buffer;
    const size_t pixels = static_cast<size_t>(m_current->width) * m_current->rows;
    if (pixels == 0) {
        return;
    }
    // One pixel, then the filled part copied onto the rest, doubling each time: the work
    // bitmaps of long or rotated labels have millions of pixels.
    buffer[0] = colour[0];
    buffer[1] = colour[1];
    buffer[2] = colour[2];
    const size_t bytes = 3 * pixels;
    for (size_t filled = 3; filled < bytes;) {
        const size_t count = std::min(filled, bytes - filled);
        std::memcpy(buffer + filled, buffer, count);
        filled += count;
    }
    // From here on CopyToBlock may assume that pixels outside m_drawn have the fill colour. That
    // holds as long as whatever writes to the bitmap after the fill reports its area through
    // NoteDrawn, as Render does.
    m_filled = m_current;
    m_fillPixel =
        colour[0] | static_cast<uint32_t>(colour[1]) << 8 | static_cast<uint32_t>(colour[2]) << 16;
    m_drawn = {};
}

void CFreeType::NoteDrawn(const BlitBitmap& source, int32_t x, int32_t y) {
    // The pixels the blitter may write: a subpixel source has three coverages to a pixel, and
    // a one-bit source is read in whole bytes.
    int64_t width = source.width;
    int64_t rows = source.rows;
    // A horizontal subpixel source 30 wide covers 10 pixels; a one-bit source 10 wide is counted
    // as 16.
    if (source.mode == bmSubpixelH || source.mode == bmSubpixelHReverse)
        width /= 3;
    else if (source.mode == bmMono)
        width = (width + 7) / 8 * 8;
    if (source.mode == bmSubpixelV || source.mode == bmSubpixelVReverse)
        rows /= 3;
    // Clips to the bitmap, using 64-bit sums so that the position plus the size cannot overflow:
    // in a bitmap 100 wide, a glyph 10 wide at x -4 covers columns 0 to 5.
    const auto inside = [](int64_t v, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size));
    };
    const int32_t w = m_current->width;
    const int32_t h = m_current->rows;
    const PixelBox box{inside(x, w), inside(y, h), inside(x + width, w), inside(y + rows, h)};
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    // An empty union is replaced, not merged, because its zero corner would drag the box to the
    // top left.
    if (m_drawn.right <= m_drawn.left || m_drawn.bottom <= m_drawn.top) {
        m_drawn = box;
        return;
    }
    m_drawn = {std::min(m_drawn.left, box.left), std::min(m_drawn.top, box.top),
               std::max(m_drawn.right, box.right), std::max(m_drawn.bottom, box.bottom)};
}

namespace {

// The bytes blue, green, red of a work bitmap pixel as 0x00RRGGBB.
inline uint32_t PackedPixel(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// Eight pixels (24 bytes) as eight 0x00RRGGBB values, read and stored as whole words: the rows
// of long or rotated labels are thousands of pixels wide. On a little-endian machine pixel k
// is bits 24k ... 24k + 23 of the 24 bytes read as one number.
inline void PackEightPixels(const uint8_t* p, uint32_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kPixel = 0xFFFFFF;
        std::array<uint64_t, 3> in{};
        std::memcpy(in.data(), p, sizeof in);
        const uint64_t a = in[0];
        const uint64_t b = in[1];
        const uint64_t c = in[2];
        // Pixels 2 and 5 straddle two words: pixel 2 has its low 16 bits at the top of a and its
        // high 8 at the bottom of b. The even pixel goes into the low half of each pair, which
        // little-endian memory stores first.
        const std::array<uint64_t, 4> pairs{
            (a & kPixel) | ((a >> 24) & kPixel) << 32,
            ((a >> 48 | b << 16) & kPixel) | ((b >> 8) & kPixel) << 32,
            ((b >> 32) & kPixel) | ((b >> 56 | c << 8) & kPixel) << 32,
            ((c >> 16) & kPixel) | ((c >> 40) & kPixel) << 32};
        std::memcpy(out, pairs.data(), sizeof pairs);
    } else {
        for (size_t k = 0; k < 8; ++k)
            out[k] = PackedPixel(p + 3 * k);
    }
}

// Writes count pixels of one value: the first one, then the written part copied onto the rest,
// doubling each time.
void FillPixels(uint32_t* out, size_t count, uint32_t value) {
    if (count == 0)
        return;
    out[0] = value;
    for (size_t filled = 1; filled < count;) {
        // n is at most filled, so the source and target of the copy do not overlap.
        const size_t n = std::min(filled, count - filled);
        std::memcpy(out + filled, out, n * sizeof *out);
        filled += n;
    }
}

} // namespace

// Converts the work bitmap to 32-bit pixels in m_block, keeping the order of the rows in memory.
// m_stride must belong to the current bitmap, which DrawText sees to before it draws.
void CFreeType::CopyToBlock() {
    const uint8_t* buffer = m_current->bitmap.buffer;
    const int32_t width = m_current->width;
    const int32_t rows = m_current->rows;
    const size_t pixels = static_cast<size_t>(width) * rows;
    // The block grows but does not shrink; a smaller bitmap uses the front part of it.
    if (pixels > m_blockPixels) {
        // Every pixel is written below, so the memory needs no clearing first.
        m_block = std::make_unique_for_overwrite<uint32_t[]>(pixels);
        m_blockPixels = pixels;
    }
    uint32_t* const block = m_block.get();
    // Only the memory rows first ... last - 1 and the columns left ... right - 1 are read; the
    // rest is the fill when the work bitmap still holds it outside the glyphs drawn.
    int32_t first = 0;
    int32_t last = rows;
    int32_t left = 0;
    int32_t right = width;
    if (m_filled == m_current) {
        FillPixels(block, pixels, m_fillPixel);
        if (m_drawn.right <= m_drawn.left || m_drawn.bottom <= m_drawn.top)
            return;
        // m_drawn counts rows from the top, but with a negative pitch the bottom row comes first
        // in memory: of 100 rows, the drawn rows 10 to 29 are memory rows 70 to 89.
        const bool bottomUp = m_current->bitmap.pitch < 0;
        first = bottomUp ? rows - m_drawn.bottom : m_drawn.top;
        last = bottomUp ? rows - m_drawn.top : m_drawn.bottom;
        left = m_drawn.left;
        right = m_drawn.right;
    }
    for (int32_t i = first; i < last; ++i) {
        const uint8_t* p =
            buffer + static_cast<size_t>(i) * m_stride + 3 * static_cast<size_t>(left);
        uint32_t* out = block + static_cast<size_t>(i) * width + left;
        const uint32_t* const rowEnd = out + (right - left);
        // A run of 30 pixels is done as three groups of eight and six single pixels, so nothing is
        // read past the end of the run.
        for (; rowEnd - out >= 8; p += 24, out += 8)
            PackEightPixels(p, out);
        for (; out != rowEnd; p += 3, ++out)
            *out = PackedPixel(p);
    }
}

// Needs a manager, which the callers check, and a CopyToBlock since the last change to the work
// bitmap.
void CFreeType::DrawBlock(int32_t x, int32_t y, uint32_t transparent) {
    // The engine reads the transparent colour as the bytes red, green, blue of the reference.
    const std::array<uint8_t, 4> key{static_cast<uint8_t>(transparent),
                                     static_cast<uint8_t>(transparent >> 8),
                                     static_cast<uint8_t>(transparent >> 16), 0};
    // An empty work bitmap draws nothing.
    const size_t pixels = static_cast<size_t>(m_current->width) * m_current->rows;
    m_manager->DrawBitmap({x, y}, pixels == 0 ? nullptr : m_block.get(), m_current->width,
                          m_current->rows, key.data());
}

// Draws the text in the halo colour four times, shifted diagonally by the rounded scale, and
// leaves the work bitmap refilled for the text itself. Anti-aliasing is off for these copies and
// on afterwards, whatever it was before; the load flags are updated after each change.
void CFreeType::HaloPass(int32_t x, int32_t y) {
    m_handle->antiAliasing = 0;
    UpdateLoadFlags(m_handle.get());
    // The glyph images are kept, because DrawText renders the same slot again for the text.
    Render(m_lastSlot, m_haloColour, false);
    CopyToBlock();
    const int32_t g = RoundAway(m_scale);
    if (m_manager != nullptr) {
        m_manager->SetAnchorFlags(kCentredAnchor);
        DrawBlock(x + g, y - g, m_haloTransparent);
        DrawBlock(x + g, y + g, m_haloTransparent);
        DrawBlock(x - g, y + g, m_haloTransparent);
        DrawBlock(x - g, y - g, m_haloTransparent);
    }
    // Without this fill the halo glyphs would still be in the bitmap and would be drawn again with
    // the text.
    FillWork(m_secondBackground);
    m_handle->antiAliasing = 1;
    UpdateLoadFlags(m_handle.get());
}

// Draws from the layout MeasureText left in the label, or makes one if there is none, then gives
// up the slot and the bitmap. The order is fill, optional halo, text, underline, so that later
// parts lie on top.
void CFreeType::DrawText(LabelRecord* label, const char16_t* text, int32_t length, int32_t x,
                         int32_t y) {
    if (label == nullptr || text == nullptr || length <= 0 || m_initialized == 0)
        return;
    // An angle that is not a number passes every range test of the rotation and the underline
    // and would be converted to integers: such a label is drawn horizontally.
    if (std::isnan(label->angle))
        label->angle = 0;
    if (label->workBitmap == LabelRecord::kNoSlot) {
        SelectSizeBitmap(label);
        EnsureBitmap(label, RoundAway(m_pointSize * length * kCharWidthFactor) + 10);
    } else if (label->workBitmap >= 0 && label->workBitmap < kFixedBitmaps) {
        m_current = &m_fixed[static_cast<size_t>(label->workBitmap)];
    } else if (const WorkBitmap* extra = GetWorkBitmap(label->workBitmap)) {
        m_current = const_cast<WorkBitmap*>(extra);
    }
    // A slot left from before the last ResetStrings no longer holds this label's layout.
    if (label->stringSlot >= m_nextSlot || label->stringSlot < LabelRecord::kNoSlot)
        label->stringSlot = LabelRecord::kNoSlot;
    if (m_underline != 0 && label->stringSlot != LabelRecord::kNoSlot)
        y -= m_underlineOffset;
    if (label->stringSlot == LabelRecord::kNoSlot) {
        const char16_t* prepared = PrepareText(text, length);
        const int32_t slot = NewStringSlot(label, prepared, length);
        m_slotContext[static_cast<size_t>(slot)].rotated = SetMatrixFromAngle(label->angle);
        auto* records = m_slotGlyphs[static_cast<size_t>(slot)].data();
        auto* images = m_slotImages[static_cast<size_t>(slot)].data();
        const int32_t count = m_slotLength[static_cast<size_t>(slot)];
        Extent extent =
            Layout(records, images, count, m_slotContext[static_cast<size_t>(slot)], true);
        if (extent.width >= m_current->width) {
            EnsureBitmap(label, extent.width + 10);
            Layout(records, images, count, m_slotContext[static_cast<size_t>(slot)], true);
        }
        label->verticalOffset = static_cast<int16_t>(m_descent);
    }
    const int32_t slot = label->stringSlot;
    m_lastSlot = slot;
    FillWork(m_frame != 0 ? m_haloBackground : m_background);
    if (m_current != m_strideBitmap) {
        m_stride = 3 * m_current->width;
        m_strideBitmap = m_current;
    }
    // A negative pitch marks the bitmap as stored bottom row first. It has to be set before Render
    // and CopyToBlock, since the latter tests its sign.
    m_current->bitmap.pitch = -3 * m_current->width;
    // MeasureText does not set the matrix from the angle, so a rotated label is placed again here.
    // The images are loaded already. The label's extent keeps its earlier value, which
    // DrawUnderline uses as the length of the line.
    if (label->angle != 0) {
        m_slotContext[static_cast<size_t>(slot)].rotated = SetMatrixFromAngle(label->angle);
        Layout(m_slotGlyphs[static_cast<size_t>(slot)].data(),
               m_slotImages[static_cast<size_t>(slot)].data(),
               m_slotLength[static_cast<size_t>(slot)], m_slotContext[static_cast<size_t>(slot)],
               false);
        label->verticalOffset = static_cast<int16_t>(m_descent);
    }
    if (m_frame != 0)
        HaloPass(x, y);
    Render(slot, m_textColour, true);
    CopyToBlock();
    if (m_manager != nullptr) {
        m_manager->SetAnchorFlags(kCentredAnchor);
        DrawBlock(x, y, m_textTransparent);
        if (m_underline != 0)
            DrawUnderline(*label, x, y);
    }
    // Render has freed the positioned images, so the slot must not be used again. The extent
    // stays, so a later DrawLabel can skip measuring and the layout is made here.
    label->stringSlot = LabelRecord::kNoSlot;
    label->workBitmap = LabelRecord::kNoSlot;
    m_reversed.clear();
}

// Draws a line of the text's width through a point near (x, y), following the label's angle. For a
// horizontal label 41 wide at x 100 it runs from 80 to 120.
void CFreeType::DrawUnderline(const LabelRecord& label, int32_t x, int32_t y) {
    const int32_t w = label.extent.width;
    const int32_t d = m_underlineThickness;
    const int32_t o = m_underlineOffset;
    const int32_t u = m_underlineShift;
    const double a = label.angle;
    std::array<RasterPoint, 2> p{};
    if (a == 0) {
        p = {RasterPoint{x - (w >> 1), y + o - u}, RasterPoint{x + (w >> 1), y + o - u}};
    } else {
        // Folds the angle into one quadrant: 120 becomes 60, 200 becomes 70 and 300 becomes 60.
        double c = a;
        if (a > 90 && a <= 180)
            c = 180 - a;
        else if (a > 180 && a <= 270)
            c = 270 - a;
        else if (a > 270 && a <= 360)
            c = 360 - a;
        // s and k are half the width times the sine and cosine of the folded angle: at 30 degrees
        // and width 200 they are about 50 and 87. Between 180 and 270 the fold swaps their roles,
        // so there s is the horizontal part.
        const double s = std::fabs(std::sin(c * kDegree)) * w / 2;
        const double k = std::fabs(std::sin((c + 90) * kDegree)) * w / 2;
        if (a > 0 && a <= 90)
            p = {RasterPoint{RoundAway(x + k), RoundAway(y + s) - u},
                 RasterPoint{RoundAway(x - k), RoundAway(y - s) - u}};
        else if (a > 90 && a <= 180)
            p = {RasterPoint{RoundAway(x + k) - u, RoundAway(y - s) - u},
                 RasterPoint{RoundAway(x - k) - u, RoundAway(y + s) - u}};
        else if (a > 180 && a <= 270)
            p = {RasterPoint{RoundAway(x - s), RoundAway(y - k) - u},
                 RasterPoint{RoundAway(x + s), RoundAway(y + k) - u}};
        else
            p = {RasterPoint{RoundAway(x - k), RoundAway(y + s) - u},
                 RasterPoint{RoundAway(x + k), RoundAway(y - s) - u}};
    }
    // The halo line is two units thicker and is drawn first, so it shows around the underline
    // drawn over it.
    if (m_frame != 0) {
        m_manager->SetPenColour(m_haloLineColour);
        m_manager->WidePolyline(p.data(), d + 2, 2);
    }
    m_manager->SetPenColour(label.textColour);
    m_manager->WidePolyline(p.data(), d, 2);
}
