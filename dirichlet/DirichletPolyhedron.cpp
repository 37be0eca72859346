#include "DirichletPolyhedron.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>

int32_t GetProcessorCount() {
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  // a failed query must still leave one worker to do the job
  if (configured < 1) return 1;
  return static_cast<int32_t>(std::min<long>(configured, INT32_MAX));
}

int64_t WordTotal(int32_t genHigh, int32_t wordLength) {
  if (genHigh < 0 || wordLength < 1) return 0;
  const int64_t letters = static_cast<int64_t>(genHigh) + 1;
  int64_t total = letters;
  // Horner: ((n+1) + 1)(n+1) = (n+1)^2 + (n+1), and so on
  for (int32_t k = 2; k <= wordLength; ++k)
    if (__builtin_add_overflow(total, 1, &total) || __builtin_mul_overflow(total, letters, &total))
      return INT64_MAX;
  return total;
}

// ---------------------------------------------------------------------------
// Progress to the GUI thread

LatestProgressPoster::LatestProgressPoster(GuiPoster post, std::function<void(double)> show)
    : post_(std::move(post)), shared_(std::make_shared<Shared>()) {
  shared_->show = std::move(show);
}

void LatestProgressPoster::operator()(double fraction) const {
  shared_->latest = fraction;
  if (shared_->pending.exchange(true)) return;  // the call still queued will show this value
  post_([shared = shared_] {
    // cleared before the value is read: a value stored after the read finds
    // nothing pending and posts again, so the last one is always shown
    shared->pending = false;
    shared->show(shared->latest);
  });
}

// ---------------------------------------------------------------------------
// The worker

template <std::size_t N>
DirichletWorker<N>::DirichletWorker(const DirichletData<N>& data, int32_t threadCountArg, int32_t threadIndexArg,
                                    WorkerSlot<N>& slot, std::function<bool()> stopRequested,
                                    std::function<void(double)> showProgress, const std::atomic<bool>& abandon)
    : threadCount(threadCountArg),
      threadIndex(threadIndexArg),
      data_(data),
      slot_(slot),
      stopRequested_(std::move(stopRequested)),
      showProgress_(std::move(showProgress)),
      abandon_(abandon),
      lastTestedLevel_(data.useConjugation ? kLastTestedLevelConjugated : kLastTestedLevelPlain) {
  if (threadIndex == 0) progressTotal = WordTotal(data.genHigh, data.wordLength) / threadCount;
}

template <std::size_t N>
void DirichletWorker<N>::Execute() {
  try {
    this->InitEngine();
    EnumerateWords();
    if (!abandon_.load()) {
      this->Compact();
      this->ComputeBases();
      AddOppositePairs();
      PublishForms();
    }
  } catch (const std::bad_alloc&) {
    slot_.formsHigh = -1;
    slot_.error = "Out of memory";
  } catch (const std::exception& e) {
    slot_.formsHigh = -1;
    slot_.error = e.what();
  }
  slot_.wordsDone = wordsDone;
}

template <std::size_t N>
void DirichletWorker<N>::EnumerateWords() {
  wordsDone = 0;
  EnumerateLevel(1);
}

template <std::size_t N>
bool DirichletWorker<N>::EnumerateLevel(int32_t level) {
  // Level 1 takes this worker's first letters; deeper levels every letter.
  const int32_t first = level == 1 ? threadIndex : 0;
  const int32_t step = level == 1 ? threadCount : 1;
  for (int64_t letter = first; letter <= data_.genHigh; letter += step) {
    // One relaxed load per word costs nothing next to the word's exact
    // products, and a closing program need not wait for a deep level.
    if (abandon_.load(std::memory_order_relaxed)) return false;
    ProcessWord(level, static_cast<int32_t>(letter));
    if (level < data_.wordLength && !EnumerateLevel(level + 1)) return false;
    if (level <= lastTestedLevel_) {
      if (stopRequested_()) return false;
      ShowProgress();
    }
  }
  return true;
}

template <std::size_t N>
void DirichletWorker<N>::ProcessWord(int32_t level, int32_t letter) {
  const Matrix& m = data_.genMatrices[letter];
  if (!data_.useConjugation) {
    AddWordForm(letter, level == 1 ? data_.basePoint : prefixImages[level - 1], prefixImages[level]);
    return;
  }
  // the new letter multiplies the shorter word's product from the left
  MultiplyMatricesBI<N>(prefixProducts[level], m, level == 1 ? data_.conjMatrix : prefixProducts[level - 1]);
  if (ConjugateWord(prefixProducts[level])) AddConjugatedWordForm();
}

template <std::size_t N>
void DirichletWorker<N>::AddWordForm(int32_t letter, const Vect& prefixImage, Vect& image) {
  ++wordsDone;
  // kept even when the form is zero: the extensions start from it
  MultiplyMatrixVectorBI<N>(data_.genMatrices[letter], prefixImage, image);
  for (std::size_t k = 0; k < N; ++k) mpz_sub(wordDiff[k].get_mpz_t(), data_.basePoint[k].get_mpz_t(), image[k].get_mpz_t());
  AddBisectorForm();
}

template <std::size_t N>
bool DirichletWorker<N>::ConjugateWord(const Matrix& w) {
  ++wordsDone;
  // T^-1 . W . T = adj(T) . (W . T) / det(T), when every entry divides
  mpz_class& x = this->tmp0;
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) {
      mpz_mul(x.get_mpz_t(), data_.conjAdjugate[i][0].get_mpz_t(), w[0][j].get_mpz_t());
      for (std::size_t m = 1; m < N; ++m)
        mpz_addmul(x.get_mpz_t(), data_.conjAdjugate[i][m].get_mpz_t(), w[m][j].get_mpz_t());
      if (!mpz_divisible_p(x.get_mpz_t(), data_.conjDet.get_mpz_t())) return false;
      mpz_divexact(conjugate[i][j].get_mpz_t(), x.get_mpz_t(), data_.conjDet.get_mpz_t());
    }
  return true;
}

template <std::size_t N>
void DirichletWorker<N>::AddConjugatedWordForm() {
  MultiplyMatrixVectorBI<N>(conjugate, data_.basePoint, conjugatedImage);
  for (std::size_t k = 0; k < N; ++k)
    mpz_sub(wordDiff[k].get_mpz_t(), data_.basePoint[k].get_mpz_t(), conjugatedImage[k].get_mpz_t());
  AddBisectorForm();
}

template <std::size_t N>
void DirichletWorker<N>::AddBisectorForm() {
  MultiplyMatrixVectorBI<N>(data_.quadForm, wordDiff, wordForm);
  if (!NormalizeBI<N>(wordForm)) return;  // the word adds no form
  // oriented to be non-negative at the base point
  mpz_class& atBase = this->tmp1;
  DotProductBI<N>(wordForm, data_.basePoint, atBase);
  if (sgn(atBase) < 0)
    for (auto& x : wordForm) mpz_neg(x.get_mpz_t(), x.get_mpz_t());
  this->AddConstraint(wordForm);
}

template <std::size_t N>
void DirichletWorker<N>::AddOppositePairs() {
  // An implicit equation vanishes on the whole cone; as a pair of opposite
  // forms it keeps the published forms a complete description of the cone.
  for (std::size_t i = 0; i < N; ++i) {
    if (!this->rowUsed[i] || this->rowSkeleton[i]) continue;
    Vect opposite = this->constraintBasis[i];
    for (auto& x : opposite) mpz_neg(x.get_mpz_t(), x.get_mpz_t());
    this->AppendFacet(this->constraintBasis[i]);
    this->AppendFacet(opposite);
  }
}

template <std::size_t N>
void DirichletWorker<N>::PublishForms() {
  const int32_t high = this->facets.high;
  if (slot_.forms.size() < static_cast<std::size_t>(high + 1)) slot_.forms.resize(static_cast<std::size_t>(high + 1));
  for (int32_t f = 0; f <= high; ++f) slot_.forms[f] = this->facets[f].vect;
  slot_.formsHigh = high;
}

template <std::size_t N>
void DirichletWorker<N>::ShowProgress() {
  if (threadIndex != 0) return;
  // worker 0 may do more than its share, and may have no share at all
  const double fraction =
      progressTotal > 0 ? std::min(1.0, static_cast<double>(wordsDone) / static_cast<double>(progressTotal)) : 1.0;
  showProgress_(fraction);
}

// ---------------------------------------------------------------------------
// The driver

template <std::size_t N>
DirichletPolyhedron<N>::DirichletPolyhedron(EngineHost* host, GuiPoster post)
    : host_(host ? host : &quietHost_), post_(std::move(post)), self_(std::make_shared<DirichletPolyhedron*>(this)) {}

template <std::size_t N>
DirichletPolyhedron<N>::~DirichletPolyhedron() {
  StopAndWait();
  self_.reset();
}

template <std::size_t N>
void DirichletPolyhedron<N>::Compute(std::string& errorText, const std::vector<Matrix>& genMatrices, int32_t genHigh,
                                     int32_t wordLength, const Vect& basePoint, const Matrix& conjMatrix,
                                     const Matrix& conjAdjugate, const Matrix& quadForm, const mpz_class& conjDet,
                                     bool useConjugation, DirichletDone onDone) {
  errorText.clear();
  try {
    if (running_) throw EngineError("A Dirichlet computation is already running");
    if (genHigh < 0) throw EngineError("At least one generating matrix must be passed");
    if (static_cast<int64_t>(genMatrices.size()) - 1 < genHigh)
      throw EngineError("Less generating matrices than expected");

    DirichletData<N> data;
    data.genMatrices.assign(genMatrices.begin(), genMatrices.begin() + genHigh + 1);
    data.genHigh = genHigh;
    data.wordLength = wordLength;
    data.basePoint = basePoint;
    data.quadForm = quadForm;
    data.useConjugation = useConjugation;
    if (useConjugation) {
      data.conjMatrix = conjMatrix;
      data.conjAdjugate = conjAdjugate;
      data.conjDet = conjDet;
    }

    const int32_t count = std::max(1, ProcessorCount);
    threadHigh = count - 1;
    totalHyperplanes = WordTotal(genHigh, wordLength);
    // Every slot starts empty, so no form of an earlier computation can
    // enter this merge, whatever happens to its worker.
    threadSlots.resize(static_cast<std::size_t>(count));
    for (auto& slot : threadSlots) {
      slot.formsHigh = -1;
      slot.error.clear();
    }
    threadDone_.assign(static_cast<std::size_t>(count), false);
    abandon_ = false;
    const uint64_t computation = ++computation_;
    onDone_ = std::move(onDone);

    std::weak_ptr<DirichletPolyhedron*> self = self_;
    auto stopRequested = [host = host_] { return host->StopPressed(); };
    const LatestProgressPoster showProgress(post_, [self, computation](double fraction) {
      if (auto driver = self.lock(); driver && (*driver)->running_ && (*driver)->computation_ == computation)
        (*driver)->host_->UpdateMeter(fraction);
    });
    workers_.clear();
    for (int32_t i = 0; i < count; ++i)
      workers_.push_back(std::make_unique<DirichletWorker<N>>(
          data, count, i, threadSlots[i], stopRequested,
          i == 0 ? std::function<void(double)>(showProgress) : std::function<void(double)>{}, abandon_));
    running_ = true;
    for (int32_t i = 0; i < count; ++i)
      threads_.emplace_back([worker = workers_[i].get(), post = post_, self, computation, i] {
        worker->Execute();
        post([self, computation, i] {
          if (auto driver = self.lock()) (*driver)->OnThreadTerminate(computation, i);
        });
      });
  } catch (const std::bad_alloc&) {
    errorText = "Out of memory";
  } catch (const std::exception& e) {
    errorText = e.what();
  }
  // A failure after some workers started (no thread could be made) abandons them.
  if (!errorText.empty() && running_ && threads_.size() != workers_.size()) StopAndWait();
}

template <std::size_t N>
void DirichletPolyhedron<N>::OnThreadTerminate(uint64_t computation, int32_t threadIndex) {
  if (!running_ || computation != computation_) return;
  threadDone_[threadIndex] = true;
  if (std::find(threadDone_.begin(), threadDone_.end(), false) != threadDone_.end()) return;
  JoinWorkers();
  running_ = false;

  std::string errorText;
  // A worker that failed left its words out: merging the others would
  // hand on a cone that is too large.
  for (const auto& slot : threadSlots)
    if (!slot.error.empty()) {
      errorText = slot.error;
      break;
    }
  if (errorText.empty()) MergeThreadForms(errorText);
  if (!errorText.empty()) this->InitEngine();  // nothing half-merged stays readable

  DirichletDone done = std::move(onDone_);
  onDone_ = nullptr;
  try {
    if (done) done(errorText);
  } catch (...) {
    // The caller's completion work guards itself; whatever still escapes must
    // not unwind into the event loop that runs this callback.
    Beep();
  }
}

template <std::size_t N>
void DirichletPolyhedron<N>::MergeThreadForms(std::string& errorText) {
  errorText.clear();
  try {
    this->InitEngine();
    for (const auto& slot : threadSlots)
      for (int32_t j = 0; j <= slot.formsHigh; ++j) this->AddConstraint(slot.forms[j]);
    this->Compact();
    for (int32_t f = 0; f <= this->facets.high; ++f) NormalizeBI<N>(this->facets[f].vect);
    this->BuildIncidenceSets();
    if constexpr (N == 3) {
      this->ComputeBases();
    } else {
      if (host_->SortAfter()) this->SortResults();
      if (this->rankHigh == 3 && this->skeletonHigh == 3)
        this->ChooseCutForm(true);
      else
        this->ComputeBases();
    }
  } catch (const std::bad_alloc&) {
    errorText = "Out of memory";
  } catch (const std::exception& e) {
    errorText = e.what();
  }
}

template <std::size_t N>
void DirichletPolyhedron<N>::JoinWorkers() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  workers_.clear();
}

template <std::size_t N>
void DirichletPolyhedron<N>::StopAndWait() {
  if (!running_) return;
  abandon_ = true;
  JoinWorkers();
  running_ = false;
  ++computation_;  // the workers' queued callbacks now find nothing to do
  onDone_ = nullptr;
}

template class DirichletWorker<3>;
template class DirichletWorker<4>;
template class DirichletPolyhedron<3>;
template class DirichletPolyhedron<4>;
