// The operator forms the instruction selector knows.
#include <algorithm>
#include <array>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"

namespace kcc::enhanced {
namespace {

// Every form the labeller dispatches on, generic by generic.
constexpr int kForms[] = {
    // CNST
    1045, 1047, 1048, 2069, 2071, 2072, 4113, 4117, 4119,
    // ARG
    42, 1061, 1062, 1063, 2085, 2087, 2088, 4129, 4133, 4135,
    // ASGN
    58, 1077, 1078, 1079, 1080, 2101, 2103, 2104, 3128, 4145, 4149, 4151,
    // INDIR
    74, 1093, 1094, 1095, 1096, 2117, 2119, 2120, 3144, 4161, 4165, 4167,
    // ADDRM
    1109, 1111, 1112, 2129, 2133, 2135, 2136,
    // CVF
    1141, 1143, 2165, 2167, 4213, 4215,
    // CVI
    1157, 1158, 1159, 2181, 2183, 4225, 4229, 4231,
    // CVP
    2199, 3223,
    // VREGC
    168,
    // CVU
    1205, 2229, 2231, 4273, 4277, 4279,
    // NEG
    1221, 1222, 1223, 2245, 2247, 4289, 4293, 4295,
    // CALL
    217, 218, 1237, 1238, 1239, 2261, 2263, 2264, 4305, 4309, 4311,
    // LOAD
    234, 1253, 1254, 1255, 1256, 2277, 2279, 2280, 4321, 4325, 4327,
    // RET
    249, 1269, 1270, 1271, 2293, 2295, 2296, 4337, 4341, 4343,
    // ADDRG, ADDRF, ADDRL
    1288, 2312, 2328, 2344,
    // ADD
    1333, 1335, 1336, 2357, 2359, 2360, 3384, 4401, 4405, 4407,
    // SUB
    1349, 1351, 1352, 2373, 2375, 2376, 3400, 4417, 4421, 4423,
    // LSH
    1365, 1367, 2389, 2391, 4437, 4439,
    // MOD
    1381, 1383, 2405, 2407, 4449, 4453, 4455,
    // RSH
    1397, 1399, 2421, 2423, 4469, 4471,
    // BAND, BCOM, BOR, BXOR
    1413, 1414, 1415, 2437, 2439, 4485, 4487,
    1429, 1430, 1431, 2453, 2455, 4501, 4503,
    1445, 1446, 1447, 2469, 2471, 4517, 4519,
    1461, 1462, 1463, 2485, 2487, 4533, 4535,
    // DIV
    1477, 1479, 2501, 2503, 4545, 4549, 4551,
    // MUL
    1493, 1495, 2517, 2519, 4561, 4565, 4567,
    // EQ, GE, GT, LE, LT, NE
    1509, 1510, 1511, 2533, 2535, 4577, 4581, 4583,
    1525, 1526, 1527, 2549, 2551, 4593, 4597, 4599,
    1541, 1542, 1543, 2565, 2567, 4609, 4613, 4615,
    1557, 1558, 1559, 2581, 2583, 4625, 4629, 4631,
    1573, 1574, 1575, 2597, 2599, 4641, 4645, 4647,
    1589, 1590, 1591, 2613, 2615, 4657, 4661, 4663,
    // JUMP, LABEL, VREG, VREGM
    585, 601, 712, 760,
    // ADDRX
    1797, 1799, 1800, 2821, 2823, 2824, 3848,
    // IOCALL
    793, 1813, 1815, 2837, 2839,
    // IOARG
    1829, 1831, 2853, 2855,
    // ADDRC
    1841, 1845, 1847, 1848, 1850, 2865, 2869, 2871, 2872, 2874,
    // ADDRZ, SCALL, SARG, DCALL, DARG, ADDRS
    2888, 873, 2936, 905, 2967, 5015, 2984,
};

constexpr std::array<int, std::size(kForms)> SortedForms() {
    std::array<int, std::size(kForms)> a{};
    for (size_t i = 0; i < a.size(); i++) a[i] = kForms[i];
    std::sort(a.begin(), a.end());
    return a;
}
constexpr auto kSortedForms = SortedForms();

} // namespace

bool IsSelectorForm(int op) { return std::binary_search(kSortedForms.begin(), kSortedForms.end(), op); }

int32_t SelectorFormCount() { return static_cast<int32_t>(std::size(kForms)); }

int SelectorForm(int32_t index) {
    if (index < 0 || index >= SelectorFormCount()) return -1;
    return kForms[index];
}

} // namespace kcc::enhanced
