#include "platform/script/Rational.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <unordered_map>

namespace script {

namespace {

using Factor = DenominatorFactor;
using Factors = std::vector<Factor>;

Factor smallFactor(unsigned long base, unsigned long exponent) { return {base, nullptr, exponent}; }

mpz_class valueOf(const Factor &f) { return f.small ? mpz_class(f.small) : *f.large; }

int compareBases(const Factor &a, const Factor &b) {
    if (a.small && b.small)
        return a.small < b.small ? -1 : a.small > b.small ? 1 : 0;
    if (a.small || b.small)
        return a.small ? -1 : 1;
    const int c = mpz_cmp(a.large->get_mpz_t(), b.large->get_mpz_t());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

unsigned long bitsOfBase(const Factor &f) {
    return f.small ? (unsigned long)(std::numeric_limits<unsigned long>::digits - __builtin_clzl(f.small))
                   : mpz_sizeinbase(f.large->get_mpz_t(), 2);
}

void multiplyByPower(mpz_class &n, const Factor &f, unsigned long exponent) {
    if (exponent == 0)
        return;
    if (f.small == 2) {
        mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), exponent);
        return;
    }
    mpz_class p;
    if (f.small)
        mpz_ui_pow_ui(p.get_mpz_t(), f.small, exponent);
    else
        mpz_pow_ui(p.get_mpz_t(), f.large->get_mpz_t(), exponent);
    n *= p;
}

// n / f^exponent, which the caller knows to be whole.
void divideByPower(mpz_class &n, const Factor &f, unsigned long exponent) {
    if (exponent == 0)
        return;
    if (f.small == 2) {
        mpz_tdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), exponent);
        return;
    }
    if (f.small && exponent == 1) {
        mpz_divexact_ui(n.get_mpz_t(), n.get_mpz_t(), f.small);
        return;
    }
    mpz_class p = 1;
    multiplyByPower(p, f, exponent);
    mpz_divexact(n.get_mpz_t(), n.get_mpz_t(), p.get_mpz_t());
}

mpz_class productOfPowers(const std::vector<std::pair<const Factor *, unsigned long>> &powers) {
    mpz_class p = 1;
    for (const auto &[f, e] : powers)
        multiplyByPower(p, *f, e);
    return p;
}

// Divides n by the factor as often as it goes, up to `most` times; the
// number of times.
unsigned long takeFactor(mpz_class &n, const Factor &f, unsigned long most) {
    if (most == 0 || n == 0)
        return 0;
    if (f.small == 2) {
        const unsigned long t = std::min<unsigned long>(mpz_scan1(n.get_mpz_t(), 0), most);
        mpz_tdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), t);
        return t;
    }
    // The usual answer, no, costs one pass over the digits.
    if (f.small ? !mpz_divisible_ui_p(n.get_mpz_t(), f.small) : !mpz_divisible_p(n.get_mpz_t(), f.large->get_mpz_t()))
        return 0;
    mpz_class rest;
    unsigned long times = mpz_remove(rest.get_mpz_t(), n.get_mpz_t(), valueOf(f).get_mpz_t());
    if (times > most) {
        multiplyByPower(rest, f, times - most);
        times = most;
    }
    n = std::move(rest);
    return times;
}

// The primes below 2^16, which split every number of up to 32 bits.
const std::vector<unsigned long> &smallPrimes() {
    static const std::vector<unsigned long> primes = [] {
        constexpr unsigned long kBound = 1ul << 16;
        std::vector<bool> composite(kBound, false);
        std::vector<unsigned long> out;
        for (unsigned long i = 2; i < kBound; ++i) {
            if (composite[i])
                continue;
            out.push_back(i);
            for (unsigned long j = i * i; j < kBound; j += i)
                composite[j] = true;
        }
        return out;
    }();
    return primes;
}

// The factors of n > 1: primes, and above 2^32 possibly one last factor
// that is the product of two primes beyond the table. Divisors recur (the
// same constant on every row), so the answers are kept for a while.
Factors factorsOfSmall(unsigned long n) {
    thread_local std::unordered_map<unsigned long, Factors> known;
    if (auto it = known.find(n); it != known.end())
        return it->second;
    Factors out;
    unsigned long rest = n;
    for (unsigned long p : smallPrimes()) {
        if (p > rest / p)
            break;
        unsigned long e = 0;
        while (rest % p == 0) {
            rest /= p;
            ++e;
        }
        if (e)
            out.push_back(smallFactor(p, e));
    }
    if (rest > 1) {
        out.push_back(smallFactor(rest, 1));
        std::sort(out.begin(), out.end(), [](const Factor &a, const Factor &b) { return a.small < b.small; });
    }
    if (known.size() > 4096)
        known.clear();
    known.emplace(n, out);
    return out;
}

// Adds the factor to a list in ascending order, merging equal bases.
void addFactor(Factors &list, Factor f) {
    auto at = std::lower_bound(list.begin(), list.end(), f,
                               [](const Factor &a, const Factor &b) { return compareBases(a, b) < 0; });
    if (at != list.end() && compareBases(*at, f) == 0)
        at->exponent += f.exponent;
    else
        list.insert(at, std::move(f));
}

// The factors of n > 0 (n becomes 1). Twos, fives and the factors of the
// other value are taken first; what stays is split into primes when it
// fits in 64 bits, else kept whole as one factor.
Factors split(mpz_class n, const Factors &likely) {
    Factors out;
    if (const unsigned long twos = mpz_scan1(n.get_mpz_t(), 0); twos > 0) {
        mpz_tdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), twos);
        addFactor(out, smallFactor(2, twos));
    }
    Factors tried{smallFactor(3, 0), smallFactor(5, 0), smallFactor(7, 0)};
    for (const Factor &f : likely)
        if (f.small != 2)
            tried.push_back({f.small, f.large, 0});
    for (const Factor &f : tried) {
        if (mpz_fits_ulong_p(n.get_mpz_t()))
            break;
        if (const unsigned long t = takeFactor(n, f, ULONG_MAX))
            addFactor(out, {f.small, f.large, t});
    }
    if (n == 1)
        return out;
    if (mpz_fits_ulong_p(n.get_mpz_t())) {
        for (Factor &f : factorsOfSmall(n.get_ui()))
            addFactor(out, std::move(f));
    } else {
        addFactor(out, {0, std::make_shared<const mpz_class>(std::move(n)), 1});
    }
    return out;
}

// Walks two factor lists in step: `both(a, b)` for a base in both,
// `one(f, fromLeft)` for a base in one of them.
template <class Both, class One>
void walkFactors(const Factors &left, const Factors &right, Both both, One one) {
    auto l = left.begin(), r = right.begin();
    while (l != left.end() || r != right.end()) {
        const int c = l == left.end() ? 1 : r == right.end() ? -1 : compareBases(*l, *r);
        if (c == 0)
            both(*l++, *r++);
        else if (c < 0)
            one(*l++, true);
        else
            one(*r++, false);
    }
}

// Above this many bits a multiplier is taken as a quotient of the common
// denominator rather than raised to its powers.
constexpr unsigned long kDirectMultiplierBits = 512;

}  // namespace

Rational::Rational(long long whole) : num_(static_cast<long>(whole)) {}

Rational Rational::decimal(mpz_class numerator, unsigned long decimals) {
    Rational r;
    r.num_ = std::move(numerator);
    if (decimals > 0 && r.num_ != 0) {
        mpz_ui_pow_ui(r.den_.get_mpz_t(), 10, decimals);
        r.factors_ = {smallFactor(2, decimals), smallFactor(5, decimals)};
        r.reduce();
    }
    return r;
}

unsigned Rational::numeratorBits() const { return num_ == 0 ? 0 : unsigned(mpz_sizeinbase(num_.get_mpz_t(), 2)); }

unsigned Rational::denominatorBits() const { return unsigned(mpz_sizeinbase(den_.get_mpz_t(), 2)); }

bool Rational::magnitudeAbove(const mpz_class &bound) const {
    const mpz_class scaled = bound * den_;
    return mpz_cmpabs(num_.get_mpz_t(), scaled.get_mpz_t()) > 0;
}

// Takes out of numerator and denominator every factor they share.
void Rational::reduce() {
    if (num_ == 0) {
        den_ = 1;
        factors_.clear();
        return;
    }
    for (Factor &f : factors_) {
        if (const unsigned long t = takeFactor(num_, f, f.exponent)) {
            divideByPower(den_, f, t);
            f.exponent -= t;
        }
    }
    std::erase_if(factors_, [](const Factor &f) { return f.exponent == 0; });
}

Rational Rational::operator-() const {
    Rational r = *this;
    r.num_ = -r.num_;
    return r;
}

Rational &Rational::operator+=(const Rational &r) {
    if (r.isZero())
        return *this;
    if (isZero())
        return *this = r;
    // The common denominator from the factors: each side is raised by the
    // powers it lacks.
    Factors common;
    std::vector<std::pair<const Factor *, unsigned long>> mine, theirs;
    unsigned long mineBits = 0, theirBits = 0;
    walkFactors(
        factors_, r.factors_,
        [&](const Factor &a, const Factor &b) {
            common.push_back({a.small, a.large, std::max(a.exponent, b.exponent)});
            if (a.exponent < b.exponent) {
                mine.emplace_back(&a, b.exponent - a.exponent);
                mineBits += (b.exponent - a.exponent) * bitsOfBase(a);
            } else if (b.exponent < a.exponent) {
                theirs.emplace_back(&b, a.exponent - b.exponent);
                theirBits += (a.exponent - b.exponent) * bitsOfBase(b);
            }
        },
        [&](const Factor &f, bool fromMine) {
            common.push_back(f);
            (fromMine ? theirs : mine).emplace_back(&f, f.exponent);
            (fromMine ? theirBits : mineBits) += f.exponent * bitsOfBase(f);
        });
    if (mine.empty() && theirs.empty()) {
        num_ += r.num_;
        reduce();
        return *this;
    }
    // The cheaper multiplier is raised; the other is the quotient of the
    // common denominator by that side's, unless it is cheap as well.
    const bool mineFirst = mineBits <= theirBits;
    mpz_class first = productOfPowers(mineFirst ? mine : theirs);
    mpz_class den = (mineFirst ? den_ : r.den_) * first;
    mpz_class second;
    if ((mineFirst ? theirBits : mineBits) <= kDirectMultiplierBits)
        second = productOfPowers(mineFirst ? theirs : mine);
    else
        mpz_divexact(second.get_mpz_t(), den.get_mpz_t(), (mineFirst ? r.den_ : den_).get_mpz_t());
    const mpz_class &myMultiplier = mineFirst ? first : second;
    const mpz_class &theirMultiplier = mineFirst ? second : first;
    if (!mine.empty())
        num_ *= myMultiplier;
    if (theirs.empty())
        num_ += r.num_;
    else
        mpz_addmul(num_.get_mpz_t(), r.num_.get_mpz_t(), theirMultiplier.get_mpz_t());
    den_ = std::move(den);
    factors_ = std::move(common);
    reduce();
    return *this;
}

Rational &Rational::operator-=(const Rational &r) { return *this += -r; }

Rational &Rational::operator*=(const Rational &r) {
    if (isZero())
        return *this;
    if (r.isZero())
        return *this = Rational();
    num_ *= r.num_;
    den_ *= r.den_;
    Factors product;
    walkFactors(
        factors_, r.factors_,
        [&](const Factor &a, const Factor &b) { product.push_back({a.small, a.large, a.exponent + b.exponent}); },
        [&](const Factor &f, bool) { product.push_back(f); });
    factors_ = std::move(product);
    reduce();
    return *this;
}

Rational &Rational::operator/=(const Rational &r) {
    Rational inverse;
    inverse.num_ = r.num_ < 0 ? mpz_class(-r.den_) : r.den_;
    inverse.den_ = abs(r.num_);
    inverse.factors_ = split(inverse.den_, factors_);
    return *this *= inverse;
}

bool operator==(const Rational &a, const Rational &b) {
    return a.num_ * b.den_ == b.num_ * a.den_;
}

bool withinOperandSize(const Rational &value) {
    return value.numeratorBits() <= kMaxOperandBits && value.denominatorBits() <= kMaxOperandBits;
}

Rational rationalOf(Money amount) { return Rational::decimal(mpz_class(static_cast<long>(amount.units())), 4); }

std::optional<Rational> rationalOfDecimal(QStringView text) {
    std::string digits;
    digits.reserve(std::size_t(text.size()));
    int points = 0;
    unsigned long decimals = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            ++points;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.push_back(char(c.unicode()));
            if (points)
                ++decimals;
        } else {
            return std::nullopt;
        }
    }
    if (points > 1 || digits.empty())
        return std::nullopt;
    return Rational::decimal(mpz_class(digits, 10), decimals);
}

std::optional<Money> roundedToCents(const Rational &value) {
    // |value| × 100 + ½, taken down to a whole number: halves go away from
    // zero whatever the sign.
    const mpz_class n = abs(value.numerator());
    const mpz_class &d = value.denominator();
    const mpz_class cents = (n * 200 + d) / (d * 2);
    static const mpz_class limit(std::numeric_limits<long>::max() / 100);
    if (cents > limit)
        return std::nullopt;
    const long c = cents.get_si();
    return Money::fromUnits(int64_t(value.isNegative() ? -c : c) * 100);
}

QString textOf(const Rational &value) {
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), value.numerator().get_mpz_t(), value.denominator().get_mpz_t());
    const mpz_class n = value.numerator() / g, d = value.denominator() / g;
    // A finite decimal form exists when the denominator is made of twos and
    // fives alone; the larger count of either gives the decimals.
    mpz_class rest = d;
    const unsigned long twos = mpz_scan1(rest.get_mpz_t(), 0);
    mpz_tdiv_q_2exp(rest.get_mpz_t(), rest.get_mpz_t(), twos);
    const unsigned long fives = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
    if (rest != 1)
        return QString::fromStdString(n.get_str() + "/" + d.get_str());
    const unsigned long decimals = std::max(twos, fives);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, decimals);
    std::string digits = mpz_class(abs(n * (scale / d))).get_str();
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, '.');
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    return QString::fromStdString((n < 0 ? "-" : "") + digits);
}

}  // namespace script
