#include "media/SourcePicture.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <QStringList>

#include <cmath>

namespace quarn {

namespace {

const int32_t* displayMatrix(const AVStream* st) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data) : nullptr;
}

// The clockwise turn the matrix asks for, in degrees from 0 to 360 (as the ffmpeg tool reads
// it: the matrix itself turns counter-clockwise).
double clockwiseTurn(const int32_t* m) {
    double theta = -std::round(av_display_rotation_get(m));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    return theta;
}

bool near(double a, double b) {
    return std::fabs(a - b) < 1.0;
}

} // namespace

QString uprightFilters(const AVStream* st) {
    const int32_t* m = displayMatrix(st);
    if (!m) {
        return {};
    }
    // A flip shows in the matrix as a turn with one axis reversed; the filters below undo the
    // pair (turn, flip) together, as the ffmpeg tool's own automatic rotation does.
    const double theta = clockwiseTurn(m);
    QStringList filters;
    if (near(theta, 90)) {
        filters << (m[3] > 0 ? QStringLiteral("transpose=cclock_flip")
                             : QStringLiteral("transpose=clock"));
    } else if (near(theta, 180)) {
        if (m[0] < 0) {
            filters << QStringLiteral("hflip");
        }
        if (m[4] < 0) {
            filters << QStringLiteral("vflip");
        }
    } else if (near(theta, 270)) {
        filters << (m[3] < 0 ? QStringLiteral("transpose=clock_flip")
                             : QStringLiteral("transpose=cclock"));
    } else if (near(theta, 0) || near(theta, 360)) {
        if (m[4] < 0) {
            filters << QStringLiteral("vflip");
        }
    }
    return filters.join(QLatin1Char(','));
}

bool shownSideways(const AVStream* st) {
    const int32_t* m = displayMatrix(st);
    if (!m) {
        return false;
    }
    const double theta = clockwiseTurn(m);
    return near(theta, 90) || near(theta, 270);
}

QString deinterlaceFilters(const AVStream* st, int mode) {
    if (mode != 1 && mode != 2) {
        return {};
    }
    const bool onlyInterlaced = mode == 2;
    // One frame out for each frame in (the frame rate stays), as HandBrake's decomb does.
    QString parity;
    switch (st->codecpar->field_order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        parity = QStringLiteral("tff");
        break;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        parity = QStringLiteral("bff");
        break;
    case AV_FIELD_PROGRESSIVE:
        if (onlyInterlaced) {
            return {};
        }
        parity = QStringLiteral("auto");
        break;
    default:
        if (onlyInterlaced) {
            // The stream does not say: idet marks the frames it finds interlaced, and only
            // those are deinterlaced.
            return QStringLiteral("idet,bwdif=mode=send_frame:parity=auto:deint=interlaced");
        }
        parity = QStringLiteral("auto");
        break;
    }
    return QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all").arg(parity);
}

bool carriesHdr(const AVCodecParameters* par) {
    return par->color_trc == AVCOL_TRC_SMPTE2084 || par->color_trc == AVCOL_TRC_ARIB_STD_B67;
}

QString toneMapFilters(const AVCodecParameters* par) {
    if (!carriesHdr(par)) {
        return {};
    }
    // zscale reads the source's transfer, primaries and matrix from these names; HDR that
    // does not name its primaries or matrix is BT.2020.
    const char* primaries = par->color_primaries != AVCOL_PRI_UNSPECIFIED
                                ? av_color_primaries_name(par->color_primaries)
                                : nullptr;
    const char* matrix =
        par->color_space != AVCOL_SPC_UNSPECIFIED ? av_color_space_name(par->color_space) : nullptr;
    const QString in = QStringLiteral("tin=%1:pin=%2:min=%3:rin=%4")
                           .arg(QString::fromUtf8(av_color_transfer_name(par->color_trc)),
                                QString::fromUtf8(primaries ? primaries : "bt2020"),
                                QString::fromUtf8(matrix ? matrix : "bt2020nc"),
                                par->color_range == AVCOL_RANGE_JPEG ? QStringLiteral("pc")
                                                                     : QStringLiteral("tv"));
    // To linear light with SDR's white (100 cd/m²) at 1.0, to BT.709 primaries, then Möbius:
    // linear up to half of SDR's white, the highlights above rolled off towards the peak the
    // frames' own metadata give (MaxCLL, the mastering display), without desaturating; back
    // to BT.709's transfer and matrix in limited range.
    return QStringLiteral("zscale=%1:transfer=linear:npl=100,format=gbrpf32le,"
                          "zscale=primaries=bt709,tonemap=tonemap=mobius:param=0.5:desat=0,"
                          "zscale=transfer=bt709:matrix=bt709:range=tv,format=yuv420p")
        .arg(in);
}

QString joinFilters(std::initializer_list<QString> chains) {
    QStringList parts;
    for (const QString& c : chains) {
        if (!c.isEmpty()) {
            parts << c;
        }
    }
    return parts.join(QLatin1Char(','));
}

void PictureStage::init(const VideoSourceParams& src, const QString& filters) {
    m_active = !filters.isEmpty();
    m_output = src;
    if (!m_active) {
        return;
    }
    m_graph.initVideo(src, filters);
    AVFilterContext* sink = m_graph.sink();
    m_output.width = av_buffersink_get_w(sink);
    m_output.height = av_buffersink_get_h(sink);
    m_output.format = AVPixelFormat(av_buffersink_get_format(sink));
    m_output.sampleAspect = av_buffersink_get_sample_aspect_ratio(sink);
}

bool PictureStage::apply(AVFrame* in, AVFrame* out) {
    av_frame_unref(out);
    if (m_graph.push(in) < 0) {
        return false;
    }
    return m_graph.pull(out) >= 0;
}

} // namespace quarn
