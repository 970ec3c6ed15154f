#pragma once
// CMyEntity: an abstract 2D curve with a direction, run through by a relative position t (0 at its
// start, 1 at its end). Owns nothing. The virtual operations are declared in their slot order;
// derived classes add theirs after slot 12.
// Points are passed as the address of x with y directly behind it (3D points: x, y, z).

#include <cstdint>

struct Box2D;

class CMyEntity {
public:
    // Walk callbacks: a nonzero answer ends the walk and becomes its result.
    using WalkCallback = int (*)(CMyEntity* entity, double t, double x, double y, double angle, void* user);
    using ChordCallback = int (*)(CMyEntity* entity, double t, const double* a, const double* b, void* user);

    explicit CMyEntity(uint16_t type);
    CMyEntity(const CMyEntity&) = default;
    CMyEntity& operator=(const CMyEntity&) = default;

    virtual ~CMyEntity();                                               // 0
    virtual uint16_t GetKind() const;                                   // 1
    virtual void Update();                                              // 2
    virtual double GetLength() const;                                   // 3
    virtual bool PointAt(double t, double* point, double* angle) const; // 4 angle may be null
    virtual void ToWorld(const double* point, double* world) const;     // 5
    virtual int WalkByParameter(CMyEntity* entity, double step, WalkCallback callback, void* user); // 6
    virtual int WalkByChord(CMyEntity* entity, double step, double chord, ChordCallback callback,
                            void* user);                                            // 7
    virtual double NearestPoint(const double* q, double* nearest, double* t) const; // 8 t may be null
    virtual double RelativePosition(const double* q) const;                         // 9
    virtual void Reverse();                                                         // 10
    virtual bool IsReversed() const;                                                // 11
    virtual void GetExtent(Box2D& box) const;                                       // 12

protected:
    uint32_t m_spare = 0;
    bool m_reversed = false;
    uint16_t m_kind;
};
