/*
 * Holds a polyline's vertices in an array of its own and answers questions about length, position,
 * extent and nearest point. New vertices arrive through SetVertices, which copying, CopyFrom and
 * Reverse also use, or through Reload; both swap in a finished copy, point the record at it and
 * drop the segment cache. Position queries run from PointAt through FindSegment to Segments, which
 * rebuilds the cache when it is stale. GetExtent, NearestPoint and the ViaSegments methods instead
 * ask SegmentEntity for a temporary line or arc per segment.
 */
#include "splinta/plugin/entities/ZorvPolyLine.h"

#include "splinta/geometry/Box2D.h"
#include "splinta/geometry/Geometry2D.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/ZorvArc.h"
#include "splinta/plugin/entities/ZorvLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

bool IsGap(const PolyVertex_t& v)
{
    // A gap is marked by NaN in the h of the segment's end vertex, so it has to be found with
    // isnan: NaN compares unequal even to itself.
    return std::isnan(v.m_h);
}

bool IsStraight(const PolyVertex_t& v)
{
    // False for a gap as well, since a comparison with NaN fails; callers therefore test IsGap
    // separately before they treat a segment as an arc.
    return std::fabs(v.m_h) < 1e-5;
}

// The ReadEntity size field is 16 bits wide and the host reads it as at most 32767.
constexpr uint32_t kMaxReadBuffer = 0x7FFF;

} // namespace

CZorvPolyLine::CZorvPolyLine() : CZorvEntity(ENTITY_POLYLINE)
{
    PointRecordAtOwnArray();
}

CZorvPolyLine::CZorvPolyLine(const CZorvPolyLine& other) : CZorvEntity(other)
{
    // The copy gets its own array and its record is pointed there, so the two objects never share
    // vertices. The segment cache is not carried over but built on first use.
    SetVertices(other.GetVertices(), other.GetVertexCount());
}

CZorvPolyLine& CZorvPolyLine::operator=(const CZorvPolyLine& other)
{
    if (this != &other) {
        CZorvEntity::operator=(other);
        // Must follow the base assignment: whatever that leaves in the record, the count and
        // address set here describe this object's own array.
        SetVertices(other.GetVertices(), other.GetVertexCount());
    }
    return *this;
}

CZorvPolyLine::~CZorvPolyLine() = default;

void CZorvPolyLine::PointRecordAtOwnArray()
{
    Record()->m_polyline.m_vertexCount = m_vertexCount;
    Record()->m_polyline.m_vertices = m_vertices.get();
}

void CZorvPolyLine::SetVertices(const PolyVertex_t* vertices, int count)
{
    // Checked before anything changes, so a refused call leaves the old vertices in place. The
    // upper limit is what the 16-bit m_vertexCount can hold.
    if (count < 0 || count > 0xFFFF || (count > 0 && vertices == nullptr)) {
        throw std::invalid_argument("polyline vertex count out of range");
    }
    // Copy before letting go of the old array: vertices may point into it.
    std::unique_ptr<PolyVertex_t[]> copy;
    if (count > 0) {
        copy.reset(new PolyVertex_t[count]);
        std::memcpy(copy.get(), vertices, sizeof(PolyVertex_t) * count);
    }
    // Frees the old array, so the record must be pointed at the new one right after; with count 0
    // the array becomes null.
    m_vertices = std::move(copy);
    m_vertexCount = static_cast<uint16_t>(count);
    PointRecordAtOwnArray();
    InvalidateCache();
}

void CZorvPolyLine::CopyFrom(const CZorvPolyLine& other)
{
    SetVertices(other.GetVertices(), other.GetVertexCount());
    std::memcpy(Record()->m_attributes, other.Record()->m_attributes, sizeof(Record()->m_attributes));
}

bool CZorvPolyLine::VertexToWorld(int i, double* world) const
{
    // Vertex indices start at 0, unlike segment indices, which start at 1.
    if (i < 0 || i >= m_vertexCount) {
        return false;
    }
    const double p[2] = {m_vertices[i].m_x, m_vertices[i].m_y};
    ToWorld(p, world);
    return true;
}

void CZorvPolyLine::CheckSegmentIndex(int i) const
{
    // Segment i needs vertex i - 1, so 0 is refused; a polyline of fewer than two vertices has no
    // valid index.
    if (i < 1 || i >= m_vertexCount) {
        throw std::invalid_argument("polyline segment index out of range");
    }
}

std::unique_ptr<CZorvEntity> CZorvPolyLine::SegmentEntity(int i, bool gapAllowed) const
{
    CheckSegmentIndex(i);
    const PolyVertex_t& prev = m_vertices[i - 1];
    const PolyVertex_t& cur = m_vertices[i];
    // Without gapAllowed a gap yields null, which callers must test before using the result.
    if (IsGap(cur) && !gapAllowed) {
        return nullptr;
    }
    if (!IsGap(cur) && !IsStraight(cur)) {
        ArcGeometry_t g;
        if (BuildSegmentArc(prev, cur, g)) {
            auto arc = std::make_unique<CZorvArc>();
            arc->SetGeometry(g);
            return arc;
        }
    }
    // Straight, a gap asked for, or an arc that cannot be built: the chord.
    return std::make_unique<CZorvLine>(prev.m_x, prev.m_y, cur.m_x, cur.m_y);
}

const std::vector<CZorvPolyLine::Segment_t>& CZorvPolyLine::Segments() const
{
    // Const queries may fill the cache here. The returned reference shows the current vertices
    // only until the next change of them.
    if (m_cacheValid) {
        return m_segments;
    }
    m_segments.clear();
    m_totalLength = 0.0;
    m_sumsOrdered = true;
    if (m_vertexCount >= 2) {
        m_segments.resize(m_vertexCount - 1);
        double acc = 0.0;
        for (int i = 1; i < m_vertexCount; ++i) {
            const PolyVertex_t& prev = m_vertices[i - 1];
            const PolyVertex_t& cur = m_vertices[i];
            Segment_t& s = m_segments[i - 1];
            // Tested first because NaN would also fail IsStraight and reach the arc builder. A gap
            // keeps its place in the list with length 0, so list index i - 1 still matches segment
            // i.
            if (IsGap(cur)) {
                s.m_kind = SegmentKind::Gap;
                s.m_length = 0.0;
            } else if (!IsStraight(cur) && BuildSegmentArc(prev, cur, s.m_arc)) {
                s.m_kind = SegmentKind::Curved;
                s.m_length = ArcLength(s.m_arc);
            } else {
                s.m_kind = SegmentKind::Straight;
                s.m_line = MakeLineGeometry(prev.m_x, prev.m_y, cur.m_x, cur.m_y);
                s.m_length = s.m_line.m_length;
            }
            if (std::isnan(s.m_length)) {
                m_sumsOrdered = false;
            }
            // Lengths 3, gap, 5 give the start sums 0, 3, 3 and the end sums 3, 3, 8, with a total
            // of 8.
            s.m_accBefore = acc;
            s.m_accEnd = acc + s.m_length;
            acc = s.m_accEnd;
        }
        m_totalLength = acc;
    }
    // Set last, so a build cut short by an exception is started again by the next query.
    m_cacheValid = true;
    return m_segments;
}

double CZorvPolyLine::SegmentLength(int i) const
{
    CheckSegmentIndex(i);
    return Segments()[i - 1].m_length;
}

double CZorvPolyLine::GetLength() const
{
    // Called for its effect: it brings m_totalLength up to date.
    Segments();
    return m_totalLength;
}

int CZorvPolyLine::FindSegment(double t, double* u) const
{
    const std::vector<Segment_t>& segs = Segments();
    const double target = m_totalLength * t;
    // No segments means fewer than two vertices. A NaN target, from t or from a NaN total,
    // compares false with every sum and has no place in the list.
    if (segs.empty() || std::isnan(target)) {
        return -1;
    }
    size_t k = 0;
    if (m_sumsOrdered) {
        // The first segment whose running end is not before the target.
        const auto it = std::partition_point(segs.begin(), segs.end(),
                                             [target](const Segment_t& s) { return s.m_accEnd < target; });
        // The target lies past the last running end, as for t above 1. A negative t is not
        // refused: it lands in the first segment with a negative local position.
        if (it == segs.end()) {
            return -1;
        }
        k = static_cast<size_t>(it - segs.begin());
    } else {
        while (k < segs.size() && !(target <= segs[k].m_accEnd)) {
            ++k;
        }
        if (k == segs.size()) {
            return -1;
        }
    }
    // With lengths 3, gap, 5 and t = 0.5 the target is 4: the end sums 3 and 3 are passed, 8 is
    // not, so segment 3 is returned with u = (4 - 3) / 5 = 0.2. With t = 0.375 the target is 3 and
    // segment 1 is found at u = 1, not the gap.
    const Segment_t& s = segs[k];
    // A segment of length 0 is found only at its start: its local position is 0, not 0/0.
    *u = s.m_length == 0.0 ? 0.0 : (target - s.m_accBefore) / s.m_length;
    return static_cast<int>(k) + 1;
}

bool CZorvPolyLine::PointAt(double t, double* point, double* angle) const
{
    double u = 0.0;
    const int i = FindSegment(t, &u);
    if (i < 0) {
        return false;
    }
    // Reading m_segments directly is fine here because FindSegment has just brought the cache up
    // to date.
    const Segment_t& s = m_segments[i - 1];
    switch (s.m_kind) {
    case SegmentKind::Gap:
        return false;
    case SegmentKind::Straight:
        LinePoint(s.m_line, u, point, angle);
        return true;
    case SegmentKind::Curved:
        ArcPoint(s.m_arc, u, point, angle);
        return true;
    }
    return false;
}

double CZorvPolyLine::SegmentLengthViaSegments(int i) const
{
    CheckSegmentIndex(i);
    // Needed before the call below, which would get a null entity for a gap.
    if (IsGap(m_vertices[i])) {
        return 0.0;
    }
    return SegmentEntity(i, false)->GetLength();
}

double CZorvPolyLine::GetLengthViaSegments() const
{
    double total = 0.0;
    for (int i = 1; i < m_vertexCount; ++i) {
        // Adds in the same order as the running sum in Segments, so both totals round alike when
        // the single lengths agree.
        total = total + SegmentLengthViaSegments(i);
    }
    return total;
}

int CZorvPolyLine::FindSegmentViaSegments(double t, double* u) const
{
    const double target = GetLengthViaSegments() * t;
    double acc = 0.0;
    if (m_vertexCount < 2) {
        return -1;
    }
    for (int i = 1; i < m_vertexCount; ++i) {
        const double len = SegmentLengthViaSegments(i);
        // Takes the first segment whose end is not before the target, the same choice FindSegment
        // makes. A NaN target fails each comparison and ends in -1.
        if (target <= acc + len) {
            *u = len == 0.0 ? 0.0 : (target - acc) / len;
            return i;
        }
        acc = acc + len;
    }
    return -1;
}

bool CZorvPolyLine::PointAtViaSegments(double t, double* point, double* angle) const
{
    double u = 0.0;
    const int i = FindSegmentViaSegments(t, &u);
    if (i < 0) {
        return false;
    }
    const std::unique_ptr<CZorvEntity> seg = SegmentEntity(i, false);
    // A null segment is a gap, which has no point, as in PointAt.
    if (!seg) {
        return false;
    }
    seg->PointAt(u, point, angle);
    return true;
}

void CZorvPolyLine::Reverse()
{
    const int n = m_vertexCount;
    std::vector<PolyVertex_t> reversed(n);
    for (int j = 0; j < n; ++j) {
        const PolyVertex_t& from = m_vertices[n - 1 - j];
        reversed[j].m_x = from.m_x;
        reversed[j].m_y = from.m_y;
        // The h belongs to the segment's end vertex, so it moves by one place when the direction
        // turns. With n = 4 the new vertices 0, 1, 2, 3 take the h of the old 0, 3, 2, 1: new
        // segment 1 runs from old 3 to old 2, the old segment 3. A negated NaN is still NaN, so
        // gaps survive.
        reversed[j].m_h = -m_vertices[(n - j) % n].m_h;
    }
    SetVertices(reversed.data(), n);
}

void CZorvPolyLine::GetExtent(Box2D& box) const
{
    box.Reset();
    for (int i = 1; i < m_vertexCount; ++i) {
        const std::unique_ptr<CZorvEntity> seg = SegmentEntity(i, false);
        // Gaps add nothing to the box, and with fewer than two vertices it stays as Reset left it.
        if (seg) {
            Box2D part;
            seg->GetExtent(part);
            box.Merge(part);
        }
    }
}

double CZorvPolyLine::NearestPoint(const double* q, double* nearest, double* t) const
{
    // Returned unchanged when no segment can be measured; nearest is then (0, 0) and t is not
    // written.
    double best = 1e25;
    int kept = -1;
    double keptPoint[2] = {0.0, 0.0};
    double keptT = 0.0;
    for (int i = 1; i < m_vertexCount; ++i) {
        const std::unique_ptr<CZorvEntity> seg = SegmentEntity(i, false);
        if (!seg) {
            continue;
        }
        double p[2] = {0.0, 0.0};
        double local = 0.0;
        const double d = seg->NearestPoint(q, p, &local);
        // The strict comparison keeps the earlier segment on a tie, for example when the nearest
        // point is a vertex shared by two segments.
        if (d < best) {
            best = d;
            kept = i;
            keptPoint[0] = p[0];
            keptPoint[1] = p[1];
            keptT = local;
        }
    }
    nearest[0] = keptPoint[0];
    nearest[1] = keptPoint[1];
    if (t != nullptr && kept > 0) {
        // Turns the position within the kept segment into one along the whole length: with lengths
        // 3, gap, 5, segment 3 and local 0.4 this is (3 + 0 + 5 * 0.4) / 8 = 0.625.
        double before = 0.0;
        for (int i = 1; i < kept; ++i) {
            before += SegmentLength(i);
        }
        *t = (before + SegmentLength(kept) * keptT) / GetLength();
    }
    return best;
}

double CZorvPolyLine::RelativePosition(const double* q) const
{
    double nearest[2];
    // The start value is the answer when NearestPoint finds no segment and leaves t alone.
    double t = 0.0;
    NearestPoint(q, nearest, &t);
    return t;
}

bool CZorvPolyLine::Reload()
{
    void* buffer = GetEntityDataBuffer();
    const uint32_t size = std::min(GetEntityDataBufferSize(), kMaxReadBuffer);
    if (buffer == nullptr || size == 0) {
        return false;
    }
    // A failed read may have overwritten the record: keep what it was to put back.
    const ::_entity keptRecord = *Record();
    const MatrixRecord_t keptPlacement = m_placement;
    // Used by each failure exit after the read: restores record and placement, then points the
    // record at the own array, which has not been touched by then.
    const auto giveUp = [&]() {
        std::memcpy(Record(), &keptRecord, sizeof(::_entity));
        std::memcpy(&m_placement, &keptPlacement, sizeof(MatrixRecord_t));
        PointRecordAtOwnArray();
        return false;
    };

    const uint16_t found =
        ReadEntity(GetHandle(), Record(), buffer, static_cast<uint16_t>(size), &m_placement);
    // The type is checked after the read because the record then describes whatever entity the
    // handle names now.
    if (found == 0 || GetType() != ENTITY_POLYLINE) {
        return giveUp();
    }
    // Take only vertices that lie inside the buffer handed over.
    const uint16_t count = Record()->m_polyline.m_vertexCount;
    const auto* first = reinterpret_cast<const uint8_t*>(Record()->m_polyline.m_vertices);
    const auto* begin = static_cast<const uint8_t*>(buffer);
    if (count > 0) {
        // The start must lie in the buffer and the rest must hold count whole vertices. The
        // division rounds down, so a vertex cut off by the buffer's end does not count: room for
        // 10 and a half admits 10 and refuses 11.
        if (first < begin || first >= begin + size ||
            static_cast<uint32_t>(begin + size - first) / sizeof(PolyVertex_t) < count) {
            return giveUp();
        }
    }
    std::unique_ptr<PolyVertex_t[]> copy;
    if (count > 0) {
        copy.reset(new PolyVertex_t[count]);
        std::memcpy(copy.get(), first, sizeof(PolyVertex_t) * count);
    }
    // From here nothing can fail. The record still points into the shared buffer until
    // PointRecordAtOwnArray redirects it.
    m_vertices = std::move(copy);
    m_vertexCount = count;
    PointRecordAtOwnArray();
    InvalidateCache();
    return true;
}
