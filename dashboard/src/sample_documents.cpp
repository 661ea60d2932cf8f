/*
 * Builds three files in memory, a text, a one-page PDF and an RGB PNG, and hands them out as one
 * list. For the PDF, a PdfWriter collects numbered objects and finish() adds the table of their
 * offsets. For the PNG, a Canvas is painted and flattened to rows, which are compressed with zlib
 * and wrapped in chunks with a length and a CRC. Everything is built on the first call of
 * sampleDocuments() and kept until the process ends.
 */
#include "dashboard/src/sample_documents.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kavrin::dashboard {
namespace {

// ---- PDF ----------------------------------------------------------------------------------

// A one-page PDF whose cross-reference table gives the exact offset of every object.
class PdfWriter {
public:
    // The offset is taken before the object is appended, and the object's number is the count
    // after that push, so the first object is 1. Bodies refer to each other by these numbers, so
    // the order of the calls decides what a reference such as "5 0 R" points to.
    void addObject(const std::string& body) {
        m_offsets.push_back(m_text.size());
        m_text += std::to_string(m_offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    // /Length counts the content alone; the line break before "endstream" is not part of it.
    void addStream(const std::string& content) {
        addObject("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                  "\nendstream");
    }
    std::string finish() {
        const std::size_t xrefOffset = m_text.size();
        std::string text = m_text;
        // One more than the number of objects, because entry 0, the head of the free list, is
        // counted too: five objects give "0 6".
        text += "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : m_offsets) {
            // Readers find an entry by its position in the table, so each must be exactly 20
            // bytes, including the space before the newline. With the closing NUL that takes 21 of
            // these 24 bytes.
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            text += entry;
        }
        text += "trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) +
                " /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
        return text;
    }

private:
    // These nine bytes come first, so object 1 starts at offset 9.
    std::string m_text = "%PDF-1.4\n";
    std::vector<std::size_t> m_offsets;
};

// ---- PNG ----------------------------------------------------------------------------------

struct Rgb {
    std::uint8_t r, g, b;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb background)
        : m_width(width), m_height(height), m_pixels(std::size_t(width) * height, background) {}

    // right and bottom are exclusive. The rectangle is clipped to the canvas, so coordinates
    // outside it are allowed, and an empty or inverted rectangle paints nothing.
    void fill(int left, int top, int right, int bottom, Rgb colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) {
                m_pixels[std::size_t(y) * m_width + x] = colour;
            }
        }
    }
    // The border lies wholly inside the given rectangle; the four strips overlap at the corners.
    void frame(int left, int top, int right, int bottom, int thickness, Rgb colour) {
        fill(left, top, right, top + thickness, colour);
        fill(left, bottom - thickness, right, bottom, colour);
        fill(left, top, left + thickness, bottom, colour);
        fill(right - thickness, top, right, bottom, colour);
    }
    // Paints the pixels whose distance from the centre is within half the thickness of the radius:
    // radius 20 and thickness 2 cover distances 19 to 21. It tests the whole canvas, which also
    // keeps a ring that crosses the edge within bounds.
    void ring(int cx, int cy, double radius, double thickness, Rgb colour) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const double distance = std::hypot(x - cx, y - cy);
                if (std::abs(distance - radius) <= thickness / 2) {
                    m_pixels[std::size_t(y) * m_width + x] = colour;
                }
            }
        }
    }
    // Rows for the PNG image data: each row starts with filter type 0 (none).
    std::string scanlines() const {
        std::string rows;
        // One filter byte plus three colour bytes per pixel: 480 x 320 needs 320 * 1441 = 461120
        // bytes.
        rows.reserve(std::size_t(m_height) * (1 + 3 * std::size_t(m_width)));
        for (int y = 0; y < m_height; ++y) {
            rows += '\0';
            for (int x = 0; x < m_width; ++x) {
                const Rgb& pixel = m_pixels[std::size_t(y) * m_width + x];
                rows += static_cast<char>(pixel.r);
                rows += static_cast<char>(pixel.g);
                rows += static_cast<char>(pixel.b);
            }
        }
        return rows;
    }

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

// PNG stores its integers with the highest byte first: 480 (0x1E0) becomes 00 00 01 E0.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The length covers the data alone, while the CRC covers type and data together, hence the joined
// string. type must have at least four characters.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    const std::string typed = std::string(type, 4) + data;
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    png += typed;
    const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
    appendBigEndian(png, static_cast<std::uint32_t>(crc32(0L, bytes, uInt(typed.size()))));
}

std::string deflate(const std::string& raw) {
    // size goes in as the room available, which compressBound makes enough for the worst case, and
    // comes back as the bytes really written. The resize below drops the unused tail.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot compress the sample picture");
    }
    packed.resize(size);
    return packed;
}

// The columns are padded with spaces on the reckoning that a Chinese character is two columns
// wide.
std::string checklistText() {
    return "工位点检表（示例文档）\n"
           "产线：总装二线    工位：ZX2-07 拧紧工位    班次：白班\n"
           "\n"
           "序号  点检项目                  标准                    结果\n"
           "1     拧紧枪扭矩校验            25 ± 1.5 N·m            合格\n"
           "2     工装定位销磨损            无明显磨损、无松动      合格\n"
           "3     气源压力                  0.5 ~ 0.7 MPa           合格\n"
           "4     安全光栅                  遮挡后设备立即停止      合格\n"
           "5     5S 状态                   物料定置、地面无油污    合格\n"
           "\n"
           "点检人：周明远    确认人：王建国    日期：2024-05-06\n";
}

std::string manualPdf() {
    // Coordinates are in points from the bottom left corner of the page. "18 TL" sets the line
    // spacing that T* moves down by, so the body lines start at y = 700, 682, 664 and so on.
    const std::string content =
        "0.12 0.23 0.37 rg\n"
        "56 742 483 56 re f\n"
        "BT /F1 22 Tf 1 1 1 rg 72 762 Td (HXKavrin sample document) Tj ET\n"
        "BT /F1 13 Tf 0.1 0.1 0.1 rg 72 700 Td 18 TL\n"
        "(Assembly work instruction HX-ZP-0312, revision B.2) Tj T*\n"
        "(Line: final assembly 2    Station: ZX2-07 tightening) Tj T*\n"
        "( ) Tj T*\n"
        "(1. Check the torque of the tightening tool: 25 +/- 1.5 Nm.) Tj T*\n"
        "(2. Place the housing on the fixture; both pins must engage.) Tj T*\n"
        "(3. Tighten the four M6 screws crosswise in two passes.) Tj T*\n"
        "(4. Record the result on the station checklist.) Tj T*\n"
        "ET\n"
        "0.15 0.39 0.92 RG 2 w\n"
        "72 420 451 120 re S\n"
        "BT /F1 11 Tf 0.4 0.4 0.4 rg 84 520 Td (This file is served by the bundled dashboard "
        "server for testing.) Tj ET\n";
    PdfWriter pdf;
    // The trailer names object 1 as the root, so the catalog must be added first. Pages, page,
    // font and content stream then become 2 to 5, as the references in the bodies expect.
    pdf.addObject("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.addObject("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.addObject(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>");
    pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.addStream(content);
    return pdf.finish();
}

// Later shapes cover earlier ones, so the grid comes first and the outer border last. At 480 x 320
// the centre is (240, 160), the inner frame spans (80, 64) to (400, 256), and the two small rings
// sit at x = 120 and x = 360.
std::string drawingPng(int width, int height) {
    const Rgb paper{245, 248, 252};
    const Rgb grid{222, 230, 240};
    const Rgb ink{31, 58, 95};
    const Rgb accent{37, 99, 235};
    Canvas canvas(width, height, paper);
    for (int x = 0; x < width; x += 20) {
        canvas.fill(x, 0, x + 1, height, grid);
    }
    for (int y = 0; y < height; y += 20) {
        canvas.fill(0, y, width, y + 1, grid);
    }
    const int cx = width / 2;
    const int cy = height / 2;
    canvas.frame(width / 6, height / 5, width - width / 6, height - height / 5, 4, ink);
    canvas.ring(cx, cy, height / 6.0, 3, accent);
    canvas.ring(cx - width / 4, cy, height / 16.0, 2, ink);
    canvas.ring(cx + width / 4, cy, height / 16.0, 2, ink);
    canvas.fill(cx - height / 4, cy, cx + height / 4, cy + 1, accent);  // centre lines
    canvas.fill(cx, cy - height / 4, cx + 1, cy + height / 4, accent);
    canvas.frame(0, 0, width, height, 2, ink);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain C string would end. With width
    // and height this makes the 13 bytes IHDR must have.
    header +=
        std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflate(canvas.scanlines()));
    appendChunk(png, "IEND", "");
    return png;
}

}  // namespace

const std::vector<SampleDocument>& sampleDocuments() {
    // Initialisation of a local static runs once even when several threads arrive together. If
    // building throws, the next call tries again.
    static const std::vector<SampleDocument> documents = {
        {"checklist.txt", "text/plain; charset=utf-8", checklistText()},
        {"manual.pdf", "application/pdf", manualPdf()},
        {"drawing.png", "image/png", drawingPng(480, 320)},
    };
    return documents;
}

}  // namespace kavrin::dashboard
