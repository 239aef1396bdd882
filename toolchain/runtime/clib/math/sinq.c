#include <math.h>
#include "fbits.h"

/* sin of x moved on by `quarter` quarter turns (1 for cos): x = k pi/2 + r with pi/2 in three
   parts, so that r keeps its precision for |x| up to about 10^5; then sin r or cos r from their
   series. */
double __sinq(double x, unsigned char quarter)
{
    fbits b;
    float r;
    float z;
    float k;
    unsigned char q;
    b.f = x;
    if (FB_EXP(b) == 255) {
        b.u = FB_QNAN;
        return b.f;
    }
    r = x * 0.636619772F;
    k = floor(r + 0.5F);
    r = ((x - k * 1.5703125F) - k * 4.83751297e-4F) - k * 7.54978995e-8F;
    z = fmod(k, 4.0F);
    if (z < 0.0F)
        z += 4.0F;
    q = (unsigned char)((unsigned char)z + quarter) & 3U;
    z = r * r;
    if ((q & 1U) == 0)
        r = r + r * z * (-0.166666667F + z * (0.00833333333F + z * (-0.000198412698F + z * 2.75573192e-6F)));
    else
        r = 1.0F + z * (-0.5F + z * (0.0416666667F + z * (-0.00138888889F + z * (2.48015873e-5F - z * 2.75573192e-7F))));
    if ((q & 2U) != 0)
        r = -r;
    return r;
}
