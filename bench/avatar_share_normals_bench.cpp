// The per-frame seam pass of an avatar against a copy of the vertices it touches: G groups of S
// meeting points, each point shared by a head and a body draw call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tests/modules/avt_components/instance/share_normal_fixture.h"
#include "utils/log.h"

namespace {

using kelo::test::HandDrawcall;

struct SeamAvatar {
  SeamAvatar(int groups, int points) {
    kelo::Log::Instance()->SetLogLevel(6);
    std::vector<Controller::ShareNormalInfo> config;
    std::vector<HandDrawcall> head_calls, body_calls;
    for (int g = 0; g < groups; ++g) {
      HandDrawcall head{"head_" + std::to_string(g), {}, {0, 1, 2}};
      HandDrawcall body{"body_" + std::to_string(g), {}, {0, 1, 2}};
      std::vector<int> shared;
      for (int p = 0; p < points; ++p) {
        head.authored.push_back(p);
        body.authored.push_back(points - 1 - p);  // the copies lie in another order
        shared.push_back(p);
      }
      config.push_back(kelo::test::Group({kelo::test::Member(head.name, shared), kelo::test::Member(body.name, shared)}));
      head_calls.push_back(head);
      body_calls.push_back(body);
    }
    auto head = avatar.Add(head_calls);
    auto body = avatar.Add(body_calls);
    for (auto* mesh : {head->m_draw_mesh.get(), body->m_draw_mesh.get()})
      for (size_t i = 0; i < mesh->dyn_work.size(); i += 8) mesh->dyn_work[i + 4 + (i / 8) % 3] = 32767;
    avatar.Configure(config);
    avatar.instance->UpdateShareNormal();  // prepares the records
  }
  kelo::test::ShareNormalInstance avatar;
};

void BM_UpdateShareNormal(benchmark::State& state) {
  SeamAvatar seams(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    seams.avatar.instance->UpdateShareNormal();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_UpdateShareNormal)->Args({4, 64})->Args({16, 256});

// Baseline: each touched vertex record of both draw calls copied once.
void BM_MemcpyOfTouchedVertices(benchmark::State& state) {
  const size_t records = static_cast<size_t>(state.range(0) * state.range(1) * 2);
  std::vector<int16_t> from(records * 8, 3), to(records * 8);
  for (auto _ : state) {
    for (size_t r = 0; r < records; ++r) std::memcpy(&to[r * 8], &from[r * 8], 8 * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_MemcpyOfTouchedVertices)->Args({4, 64})->Args({16, 256});

}  // namespace
