#pragma once
// Every fixed time of the link and the programming actions, in one place. The waits are given
// as the Delay arguments the protocol was defined with (n / 20 milliseconds).

namespace nx410::timing {

inline constexpr int kSliceMs = 20; // Delay sleeps in slices of this length
inline constexpr int kSilenceMs = 200; // received data are delivered after this much quiet
inline constexpr int kVersionWait = 30000; // 1.5 s after the purpose byte and after the code
inline constexpr int kEchoWait = 50000; // 2.5 s for a block and its echo
inline constexpr int kRefreshWait = 25000; // 1.26 s after each half of an exchange refresh

} // namespace nx410::timing
