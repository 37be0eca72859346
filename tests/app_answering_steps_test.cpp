// The long steps of showing a result answer every so many items, and an
// answer that throws (a Stop) ends the step where it is.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "AnsweringSteps.h"
#include "Edges.h"
#include "ExactBuilders.h"
#include "PictureData.h"
#include "PolyhedralCone.h"
#include "Report.h"

namespace {

TEST(AnsweringSteps, EveryLongStepOfAResultAnswersWithinItself) {
  const std::vector<BigVect<4>> forms = TangentForms(600);
  TPolyhedralCone03 cone;
  std::string error;
  cone.Compute(error, static_cast<int32_t>(forms.size()) - 1, forms, true);
  ASSERT_EQ(error, "");
  ConeResult<4> result{.facets = &cone.facets, .rays = &cone.rays};
  EdgeData edges;
  PictureData picture;
  // in the order the window takes them, each on what the ones before made
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"edges and facet cycles", [&] { GatherEdgesAndOrderRaysInFacets(cone.facets, cone.skeletonHigh, edges); }},
      {"picture data", [&] { picture.MakeFromResult(cone.cutForm, cone.rays, cone.facets, 1); }},
      {"edges as facet pairs", [&] { ComputeEdgesI(cone.facets, cone.rays, edges); }},
      {"report", [&] { WriteReport<4>(kHyperplanes, 3, 3, result, nullptr, &edges); }}};
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    int answers = 0;
    {
      const AnsweringSteps answering([&] {
        if (++answers == 1) throw std::runtime_error("stopped");
      });
      EXPECT_THROW(step(), std::runtime_error);
    }
    // after a stop the step runs whole again
    answers = 0;
    {
      const AnsweringSteps answering([&] { ++answers; });
      step();
    }
    EXPECT_GT(answers, 0);
  }
  EXPECT_EQ(edges.edgeFacets.size(), 3u * 600 - 6);

  // Outside the steps of a window nothing answers.
  int answers = 0;
  {
    const AnsweringSteps answering([&] { ++answers; });
  }
  for (int i = 0; i < 4 * kItemsPerAnswer; ++i) AnswerNowAndThen();
  EXPECT_EQ(answers, 0);
}

}  // namespace
