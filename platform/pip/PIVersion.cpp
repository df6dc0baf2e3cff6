/*
 * Compares versions part by part and stops at the first differing number. For "1.10" against "1.9"
 * with n 2, 10 beats 9, giving -1.
 */
#include "PIVersion.h"

#include "PIStringList.h"

int versionCompare(const PIString& a, const PIString& b, int n)
{
    const PIStringList pa = a.split("."), pb = b.split(".");
    for (int i = 0; i < n; ++i) {
        const int va = i < int(pa.size()) ? pa[size_t(i)].trimmed().toInt() : 0;
        const int vb = i < int(pb.size()) ? pb[size_t(i)].trimmed().toInt() : 0;
        if (va != vb)
            return va > vb ? -1 : 1;
    }
    return 0;
}
