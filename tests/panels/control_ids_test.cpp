// The id arithmetic of the question panel against the numbers its controls
// carry (progress files and every test address fields by these numbers).
#include "panels/control_ids.h"

#include <gtest/gtest.h>

#include "quiz/quiz_state.h"

namespace {

struct FieldCase {
  int n;
  int k;
  int answers;
  int field;
  int verdict;
};

TEST(ControlIds, FieldsAndVerdictLabelsHaveTheLayoutsNumbers) {
  const FieldCase cases[] = {
      {1, 1, 1, 4001, 5001},  {2, 1, 1, 4002, 5002},  {96, 1, 1, 4096, 5096}, {1, 1, 2, 4001, 5001},
      {1, 2, 2, 4002, 5002},  {2, 1, 2, 4003, 5003},  {2, 2, 2, 4004, 5004},  {96, 2, 2, 4192, 5192},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "question " << c.n << " answer " << c.k << " of " << c.answers);
    EXPECT_EQ(AnswerFieldId(c.n, c.k, c.answers), c.field);
    EXPECT_EQ(VerdictLabelId(c.field), c.verdict);
    EXPECT_EQ(QuestionOfField(c.field, c.answers), c.n);
    EXPECT_EQ(AnswerOfField(c.field, c.answers), c.k);
  }
}

// Every field of the largest quiz leads back to its own question and answer,
// and the i-th field in tab order is the same control either way.
TEST(ControlIds, QuestionOfFieldInvertsAnswerFieldId) {
  for (int answers : {1, 2}) {
    int i = 0;
    for (int n = 1; n <= MAX_QUESTIONS; ++n) {
      for (int k = 1; k <= answers; ++k) {
        const int field = AnswerFieldId(n, k, answers);
        ASSERT_EQ(QuestionOfField(field, answers), n) << "field " << field << ", " << answers << " answers";
        ASSERT_EQ(AnswerOfField(field, answers), k) << "field " << field << ", " << answers << " answers";
        ASSERT_EQ(NthAnswerFieldId(++i), field) << "field " << field << ", " << answers << " answers";
      }
    }
  }
}

// Ids below the first field belong to no question, even those just below it,
// where integer division rounds towards zero.
TEST(ControlIds, IdsBelowTheFirstFieldBelongToNoQuestion) {
  for (int answers : {1, 2}) {
    for (int id : {FIRST_ANSWER_FIELD_ID, FIRST_ANSWER_FIELD_ID - 1, FIRST_ANSWER_FIELD_ID - 2, NUMBER_LABEL_ID + 1,
                   0}) {
      EXPECT_EQ(QuestionOfField(id, answers), 0) << "id " << id << ", " << answers << " answers";
    }
  }
}

TEST(ControlIds, OnlyTwoDeclaredAnswersMeanTwo) {
  const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {-2, 1}};
  for (const auto& c : cases) EXPECT_EQ(AnswersPerQuestion(c[0]), c[1]) << "declared " << c[0];
}

}  // namespace
