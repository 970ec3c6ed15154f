// How a benchmark takes part in the one table that scripts/bench prints (bench/README.md): the row
// it stands for travels in the run's label, and an instruction count, when asked for, comes from
// callgrind dumps taken around the timed loop. Outside callgrind the dumps cost nothing.
//
//   benchtable::Describe(state, benchtable::Row("animation step", 10000)
//                                   .Reference("BM_BareLoop").AtMost(4).Instructions("step"));
//   { benchtable::CountInstructions count(state, "step"); for (auto _ : state) ...; }
#pragma once

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <string>

namespace benchtable {

// One row: built by chained setters, then put on the run with Describe.
class Row {
public:
    // `what` names the row; one `what` at several n makes a growth plot. n is the size the figure
    // is for (entities, bodies), 0 when none.
    Row(std::string what, long n = 0) : m_label("what=" + std::move(what))
    {
        if (n != 0)
            Add("n", std::to_string(n));
    }
    // The run name of the reference benchmark, in the same program.
    Row& Reference(const std::string& runName) { return Add("ref", runName); }
    // Target: the ratio to the reference (the figure itself without one) at most / at least this.
    Row& AtMost(double limit) { return Add("max", std::to_string(limit)); }
    Row& AtLeast(double limit) { return Add("min", std::to_string(limit)); }
    // The figure is this user counter's value instead of the time per iteration.
    Row& Figure(const std::string& counter) { return Add("figure", counter); }
    // Target: the figure grows at most this much per tenfold n.
    Row& GrowthAtMost(double factor) { return Add("growth", std::to_string(factor)); }
    // The key of this run's CountInstructions; the reference needs one too for a ratio.
    Row& Instructions(const std::string& key) { return Add("ir", key); }

    const std::string& Label() const { return m_label; }

private:
    Row& Add(const char* key, const std::string& value)
    {
        m_label += std::string(";") + key + "=" + value;
        return *this;
    }
    std::string m_label;
};

inline void Describe(benchmark::State& state, const Row& row)
{
    state.SetLabel(row.Label());
}

// Instructions of the timed loop of one run, for callgrind: zeroes the counts where it is made and
// dumps them, named by `key` and the run's iterations, where it ends (right after the loop).
class CountInstructions {
public:
    CountInstructions(benchmark::State& state, std::string key) : m_state(state), m_key(std::move(key))
    {
        CALLGRIND_ZERO_STATS;
    }
    ~CountInstructions()
    {
        const std::string name =
            "benchtable " + m_key + " iterations=" + std::to_string(m_state.iterations());
        CALLGRIND_DUMP_STATS_AT(name.c_str());
    }
    CountInstructions(const CountInstructions&) = delete;
    CountInstructions& operator=(const CountInstructions&) = delete;

private:
    benchmark::State& m_state;
    std::string m_key;
};

} // namespace benchtable
