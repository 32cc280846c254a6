/*
 * Finds the delay of a known signal in a recording by correlating the two through FFTW. Both are
 * transformed at one padded size, their cross spectrum is reduced to its phase, and the inverse
 * transform gives a height for each lag. The highest peak is first judged against the rest of the
 * correlation; only then is an earlier, lower peak looked for as the direct sound.
 */
#include "Measurement/ArrivalEstimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <memory>
#include <vector>

namespace echomesh {

namespace {

template <typename T>
struct FftwFree {
    void operator()(T* memory) const { fftwf_free(memory); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwFree<T>>;

template <typename T>
FftwBuffer<T> fftwBuffer(std::size_t count) {
    // FFTW's own allocator gives the alignment its SIMD code wants, and its memory must go back
    // through fftwf_free. The contents start out uninitialised.
    return FftwBuffer<T>(static_cast<T*>(fftwf_malloc(sizeof(T) * count)));
}

struct PlanFree {
    void operator()(fftwf_plan_s* plan) const { fftwf_destroy_plan(plan); }
};
using Plan = std::unique_ptr<fftwf_plan_s, PlanFree>;

// The spectrum of `samples`, zero-padded to `size`.
std::vector<std::complex<float>> spectrumOf(std::span<const float> samples, std::size_t size) {
    // A real input of `size` samples has size / 2 + 1 distinct bins; the others mirror them.
    auto time = fftwBuffer<float>(size);
    auto frequency = fftwBuffer<fftwf_complex>(size / 2 + 1);
    const Plan plan(
        fftwf_plan_dft_r2c_1d(static_cast<int>(size), time.get(), frequency.get(), FFTW_ESTIMATE));
    // Filled only after planning, since FFTW's planner may overwrite the arrays in modes other
    // than FFTW_ESTIMATE.
    std::fill_n(time.get(), size, 0.0F);
    std::copy(samples.begin(), samples.end(), time.get());
    fftwf_execute(plan.get());
    std::vector<std::complex<float>> spectrum(size / 2 + 1);
    for (std::size_t bin = 0; bin < spectrum.size(); ++bin) {
        spectrum[bin] = {frequency[bin][0], frequency[bin][1]};
    }
    return spectrum;
}

// The correlation over lags 0 to size-1 whose spectrum is `spectrum`.
std::vector<float> correlationOf(const std::vector<std::complex<float>>& spectrum,
                                 std::size_t size) {
    auto frequency = fftwBuffer<fftwf_complex>(spectrum.size());
    auto time = fftwBuffer<float>(size);
    const Plan plan(
        fftwf_plan_dft_c2r_1d(static_cast<int>(size), frequency.get(), time.get(), FFTW_ESTIMATE));
    for (std::size_t bin = 0; bin < spectrum.size(); ++bin) {
        frequency[bin][0] = spectrum[bin].real();
        frequency[bin][1] = spectrum[bin].imag();
    }
    fftwf_execute(plan.get());
    // FFTW does not divide by `size`, so the heights are scaled up by it. That is harmless here,
    // as they are only compared with each other.
    return std::vector<float>(time.get(), time.get() + size);
}

bool silent(std::span<const float> samples) {
    return std::none_of(samples.begin(), samples.end(),
                        [](float sample) { return std::fabs(sample) > 1e-9F; });
}

} // namespace

std::optional<Arrival> findArrival(std::span<const float> signal, std::span<const float> recording,
                                   double rate, const ArrivalSearch& search) {
    // Written as a negation so that a NaN rate is refused too.
    if (!(rate > 0) || signal.empty() || recording.size() < signal.size() || silent(signal) ||
        silent(recording)) {
        return std::nullopt;
    }
    std::size_t size = 1;
    // The transform's correlation is circular; padding past both lengths together keeps negative
    // lags from wrapping onto the ones searched. 48000 and 9600 samples need 57600, so the size
    // becomes 65536.
    while (size < recording.size() + signal.size()) {
        size *= 2;
    }
    const auto sent = spectrumOf(signal, size);
    const auto heard = spectrumOf(recording, size);

    // Phase transform over the signal's own band: outside it there is only noise to whiten.
    float loudest = 0;
    for (const auto& bin : sent) {
        loudest = std::max(loudest, std::abs(bin));
    }
    std::vector<std::complex<float>> cross(sent.size());
    for (std::size_t bin = 0; bin < sent.size(); ++bin) {
        // Bins under a thousandth of the loudest stay zero; dividing by the magnitude would
        // otherwise give their noise full weight.
        if (std::abs(sent[bin]) < 1e-3F * loudest) {
            continue;
        }
        // The conjugate takes away the signal's own phase and leaves the one caused by the delay;
        // the division below then drops the loudness.
        const auto product = heard[bin] * std::conj(sent[bin]);
        const auto magnitude = std::abs(product);
        if (magnitude > 0) {
            cross[bin] = product / magnitude;
        }
    }
    const auto correlation = correlationOf(cross, size);

    // The last lag at which the whole signal still fits: 48000 - 9600 = 38400. The + 1 in the
    // search includes it, as the end of the range is exclusive.
    const auto lastLag = recording.size() - signal.size();
    const auto highest = static_cast<std::size_t>(
        std::max_element(correlation.begin(),
                         correlation.begin() + static_cast<long>(lastLag) + 1) -
        correlation.begin());
    // The rest: every lag but those of the peak itself.
    const auto apart = static_cast<std::size_t>(std::lround(rate * 0.002));
    // Root mean square over the lags more than 2 ms from the peak, 96 samples at 48 kHz.
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t lag = 0; lag <= lastLag; ++lag) {
        // Adding on the left avoids `highest - apart`, which would wrap round for a peak near the
        // start.
        if (lag + apart < highest || lag > highest + apart) {
            sum += static_cast<double>(correlation[lag]) * correlation[lag];
            ++counted;
        }
    }
    const double rest = counted == 0 ? 0 : std::sqrt(sum / static_cast<double>(counted));
    // With no lag far enough from the peak `rest` is 0, so a recording exactly as long as the
    // signal gives no arrival.
    if (!(correlation[highest] > 0) || !(rest > 0)) {
        return std::nullopt;
    }
    const auto confidenceAt = [&](std::size_t lag) { return correlation[lag] / rest; };
    if (confidenceAt(highest) < search.minimumConfidence) {
        return std::nullopt;
    }
    // The direct sound comes first; the highest peak may be a stronger reflection after it.
    auto arrival = highest;
    // Stops short of the main peak's own slope, which also keeps `lag + 1` in range. With a
    // highest peak of 0.8 and a share of 0.25, the first local peak of 0.2 or more wins, provided
    // it is confident enough by itself.
    for (std::size_t lag = 0; lag + apart < highest; ++lag) {
        const bool peak = (lag == 0 || correlation[lag] >= correlation[lag - 1]) &&
                          correlation[lag] >= correlation[lag + 1];
        if (peak && correlation[lag] >= search.directShare * correlation[highest] &&
            confidenceAt(lag) >= search.minimumConfidence) {
            arrival = lag;
            break;
        }
    }
    return Arrival{1000.0 * static_cast<double>(arrival) / rate, confidenceAt(arrival)};
}

} // namespace echomesh
