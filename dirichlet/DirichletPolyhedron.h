// Dirichlet polyhedral cones: the cone on which the bisector forms B.(q - g.q)
// of every word g of length 1..L in the generating matrices are non-negative.
//
// The driver (one per dimension, living for the whole program) starts one
// worker thread per processor. Each worker enumerates its share of the words
// (those whose first letter is its index modulo the worker count), feeds their
// forms to its own engine, and publishes the facets of its cone, implicit
// equations as opposite pairs, into its own result slot. When the last worker
// has ended, the driver merges the slots with its own engine on the GUI
// thread and reports to its caller.
//
// The driver does not know the window: the caller gives it a way to run a
// function on the GUI thread later (a queued call), the host for the stop
// flag, the sort option and the meter, and a completion callback.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConeEngine.h"
#include "EngineHost.h"

// Runs a function on the GUI thread, later; callable from any thread.
using GuiPoster = std::function<void(std::function<void()>)>;
// Called on the GUI thread when a computation has ended: errorText is empty
// on success, and the result is then in the driver's engine fields.
using DirichletDone = std::function<void(const std::string& errorText)>;

// The number of configured processors, at least 1.
int32_t GetProcessorCount();

// (n+1) + (n+1)^2 + ... + (n+1)^L, the number of words of lengths 1..L over
// n+1 letters; saturates at the largest 64-bit value instead of overflowing.
int64_t WordTotal(int32_t genHigh, int32_t wordLength);

// What a computation reads; each worker holds its own deep copy.
template <std::size_t N>
struct DirichletData {
  std::vector<BigMatrix<N>> genMatrices;  // entries 0..genHigh
  int32_t genHigh = -1;
  int32_t wordLength = 1;
  BigVect<N> basePoint;
  BigMatrix<N> quadForm;
  bool useConjugation = false;
  BigMatrix<N> conjMatrix;    // T
  BigMatrix<N> conjAdjugate;  // adj(T)
  mpz_class conjDet;          // det(T)
};

// One worker's result slot in the driver: its published forms, 0..formsHigh.
template <std::size_t N>
struct WorkerSlot {
  std::vector<BigVect<N>> forms;
  int32_t formsHigh = -1;
  std::string error;     // set instead of forms when the worker failed
  int64_t wordsDone = 0;  // the words the worker processed before it ended
};

// Hands a worker's progress to the GUI thread without making the worker wait,
// and with at most one call pending: a call is posted only once the previous
// one has run, and it shows the latest value. A GUI thread slower than the
// worker then sees fewer values instead of an ever longer queue.
class LatestProgressPoster {
 public:
  LatestProgressPoster(GuiPoster post, std::function<void(double)> show);
  // From any thread.
  void operator()(double fraction) const;

 private:
  struct Shared {
    std::atomic<double> latest{0.0};
    std::atomic<bool> pending{false};
    std::function<void(double)> show;  // run on the GUI thread only
  };
  GuiPoster post_;
  std::shared_ptr<Shared> shared_;
};

template <std::size_t N>
class DirichletWorker : public ConeEngine<N> {
 public:
  using Vect = BigVect<N>;
  using Matrix = BigMatrix<N>;
  // The words are tested for a stop request after each iteration of the
  // outer levels only, to keep the test out of the deep loops.
  static constexpr int32_t kLastTestedLevelPlain = 4;
  static constexpr int32_t kLastTestedLevelConjugated = 3;

  // stopRequested may be called from the worker's thread; showProgress too
  // (it must hand the value over to the GUI thread itself). abandon is set
  // when nobody waits for the result any more (the program closes): unlike
  // the Stop button it is tested before every word, and the worker then ends
  // without finishing its engine or publishing anything.
  DirichletWorker(const DirichletData<N>& data, int32_t threadCount, int32_t threadIndex, WorkerSlot<N>& slot,
                  std::function<bool()> stopRequested, std::function<void(double)> showProgress,
                  const std::atomic<bool>& abandon);

  // The thread body: enumerate, finish the engine, publish. Never throws: a
  // failure is written into the slot, which then holds no form.
  void Execute();

  int32_t threadCount;
  int32_t threadIndex;
  int64_t progressTotal = 0;  // worker 0: the denominator of its progress
  int64_t wordsDone = 0;

 protected:
  void EnumerateWords();
  // Every word one letter longer than the current prefix at this level, each
  // followed by its extensions; false once a stop was requested.
  bool EnumerateLevel(int32_t level);
  void ProcessWord(int32_t level, int32_t letter);
  void AddWordForm(int32_t letter, const Vect& prefixImage, Vect& image);
  bool ConjugateWord(const Matrix& w);
  void AddConjugatedWordForm();
  void AddBisectorForm();  // of wordDiff
  void AddOppositePairs();
  void PublishForms();
  void ShowProgress();

  DirichletData<N> data_;
  WorkerSlot<N>& slot_;
  std::function<bool()> stopRequested_;
  std::function<void(double)> showProgress_;
  const std::atomic<bool>& abandon_;
  int32_t lastTestedLevel_;

  std::array<Vect, 11> prefixImages;       // level k: the image of q under the current word's prefix of length k
  std::array<Matrix, 11> prefixProducts;   // level k: M_lk ... M_l1 . T (conjugation)
  Matrix conjugate;                        // T^-1 . W . T of the current word
  Vect conjugatedImage;
  Vect wordDiff, wordForm;
};

template <std::size_t N>
class DirichletPolyhedron : public ConeEngine<N> {
 public:
  using Vect = BigVect<N>;
  using Matrix = BigMatrix<N>;

  DirichletPolyhedron(EngineHost* host, GuiPoster post);
  // Stops the workers and waits for them: none outlives its driver.
  ~DirichletPolyhedron() override;

  // Checks the data and starts the workers; returns at once. errorText is
  // empty when the workers run; onDone is then called on the GUI thread once
  // they have ended and their forms are merged.
  void Compute(std::string& errorText, const std::vector<Matrix>& genMatrices, int32_t genHigh, int32_t wordLength,
               const Vect& basePoint, const Matrix& conjMatrix, const Matrix& conjAdjugate, const Matrix& quadForm,
               const mpz_class& conjDet, bool useConjugation, DirichletDone onDone);

  void SetHost(EngineHost* host) { host_ = host ? host : &quietHost_; }
  bool Running() const { return running_; }
  // Program exit while computing: the workers end at their next word and are
  // waited for; the computation then reports nothing.
  void StopAndWait();

  int32_t threadHigh = -1;
  std::vector<WorkerSlot<N>> threadSlots;  // per worker, its published forms
  int64_t totalHyperplanes = 0;            // the number of words of the computation

 protected:
  void OnThreadTerminate(uint64_t computation, int32_t threadIndex);
  void MergeThreadForms(std::string& errorText);
  void JoinWorkers();

  EngineHost* host_;
  QuietHost quietHost_;
  GuiPoster post_;
  DirichletDone onDone_;
  bool running_ = false;
  uint64_t computation_ = 0;  // tells callbacks of an abandoned computation apart
  std::atomic<bool> abandon_{false};
  std::vector<bool> threadDone_;
  std::vector<std::unique_ptr<DirichletWorker<N>>> workers_;
  std::vector<std::thread> threads_;
  // Callbacks queued on the GUI thread check this before touching the driver.
  std::shared_ptr<DirichletPolyhedron*> self_;
};

using TDirichletPolyThread02 = DirichletWorker<3>;
using TDirichletPolyhedronThread03 = DirichletWorker<4>;
using TDirichletPolyhedron02 = DirichletPolyhedron<3>;
using TDirichletPolyhedron03 = DirichletPolyhedron<4>;

extern template class DirichletWorker<3>;
extern template class DirichletWorker<4>;
extern template class DirichletPolyhedron<3>;
extern template class DirichletPolyhedron<4>;
