/*
 * Reads a scenario's "pricing" JSON section into Pricing, Solution, Component and TypeFare values,
 * throwing at the first field that breaks a rule. SectionReader exposes JsonReader helpers under
 * its own names. ReadSection walks "localCurrency", "noFare" and "solutions" in that order. Each
 * solution goes through ReadSolution, which reads its components before its fares so that
 * ReadTypeFare can compare per-type "bases" and "designators" with the component count.
 * CheckPricingSection runs the same read and drops the result, so the scenario loader and the
 * pricing answers apply the same checks.
 */
#include "training/pricing_section.h"

#include <stdexcept>

#include "common/codepage.h"
#include "training/json_reader.h"

namespace kf::training::pricing {

using nlohmann::json;

namespace {

// The pricing section of a scenario, read with the scenario's own checks; paths start at
// "pricing" and the caller adds the file's name.
class SectionReader : public JsonReader {
 public:
  static std::string Key(const std::string& path, const std::string& key) { return Path(path, key); }
  void Object(const json& v, const std::string& path) const { NeedObject(v, path); }
  void List(const json& v, const std::string& path) const { NeedList(v, path); }
  using JsonReader::Text;
  std::string Text(const json& obj, const std::string& path, const std::string& key, bool required) const {
    return Str(obj, path, key, required);
  }
  std::vector<int> Numbers(const json& v, const std::string& path) const {
    List(v, path);
    std::vector<int> out;
    for (size_t i = 0; i < v.size(); ++i) {
      // Each element must be an integer of 1 or more; 0, -1, 2.5 or "2" fail with the element's
      // own index in the path.
      if (!v[i].is_number_integer() || v[i].get<int>() < 1) Fail(Index(path, i), "must be a segment number");
      out.push_back(v[i].get<int>());
    }
    return out;
  }
  // The key is fixed to "taxes", so every price reads its taxes from the same member.
  std::vector<TaxItem> Taxes(const json& obj, const std::string& path) const {
    return JsonReader::Taxes(obj, path, "taxes");
  }

  TypeFare ReadTypeFare(const json& v, const std::string& path, size_t components) const {
    Object(v, path);
    TypeFare f;
    const json& prices = Need(v, path, "prices");
    std::string pp = Key(path, "prices");
    List(prices, pp);
    // A type with no price could never be sold in any currency, since PriceIn would find nothing.
    if (prices.empty()) Fail(pp, "must hold at least one price");
    for (size_t i = 0; i < prices.size(); ++i) {
      std::string ip = Index(pp, i);
      Object(prices[i], ip);
      f.prices.push_back({Currency(prices[i], ip, "currency"), Amount(prices[i], ip, "fare"), Taxes(prices[i], ip)});
    }
    if (const json* b = Get(v, "base")) {
      std::string bp = Key(path, "base");
      Object(*b, bp);
      f.base = Money{Currency(*b, bp, "currency"), Amount(*b, bp, "amount")};
    }
    f.bases = Texts(v, path, "bases");
    f.designators = Texts(v, path, "designators");
    // Either absent, meaning every component keeps its own basis or designator, or exactly one per
    // component: with two components, ["YLOWCH"] fails.
    if (!f.bases.empty() && f.bases.size() != components) Fail(Key(path, "bases"), "must hold one basis per component");
    if (!f.designators.empty() && f.designators.size() != components)
      Fail(Key(path, "designators"), "must hold one designator per component");
    f.baggage = Text(v, path, "baggage", false);
    std::string validity = Text(v, path, "validity", false);
    // Only "flight" is accepted, so flightValidity is true just when the member holds that word.
    if (!validity.empty() && validity != "flight") Fail(Key(path, "validity"), "must be \"flight\" when given");
    f.flightValidity = validity == "flight";
    f.roe = Text(v, path, "roe", false);
    f.fareCalculation = Text(v, path, "fareCalculation", false);
    f.endorsement = Text(v, path, "endorsement", false);
    f.infoMessages = Texts(v, path, "infoMessages");
    if (const json* pfc = Get(v, "pfc")) f.pfc = Places(*pfc, Key(path, "pfc"), "airport");
    if (const json* zp = Get(v, "zp")) {
      std::string zpath = Key(path, "zp");
      Object(*zp, zpath);
      if (const json* d = Get(*zp, "decPos")) {
        // Absent decPos keeps TypeFare's default of 2; a given one must be an integer from 0 to 4.
        if (!d->is_number_integer() || d->get<int>() < 0 || d->get<int>() > 4)
          Fail(Key(zpath, "decPos"), "must be 0 to 4");
        f.zpDecPos = d->get<int>();
      }
      // Once "zp" is given, its "items" list is required.
      f.zp = Places(Need(*zp, zpath, "items"), Key(zpath, "items"), "city");
    }
    return f;
  }

  Solution ReadSolution(const json& v, const std::string& path) const {
    Object(v, path);
    Solution s;
    s.quotes = Texts(v, path, "quotes");
    // An absent "quotes" defaults to FQ alone, while an explicit [] stays empty and lists no quote
    // form.
    if (!Get(v, "quotes")) s.quotes = {"FQ"};
    for (size_t i = 0; i < s.quotes.size(); ++i)
      if (s.quotes[i] != "FQ" && s.quotes[i] != "FQ.Y" && s.quotes[i] != "FQBA" && s.quotes[i] != "FQBB")
        Fail(Index(Key(path, "quotes"), i), "must be \"FQ\", \"FQ.Y\", \"FQBA\" or \"FQBB\"");
    s.account = Text(v, path, "account", false);
    // The default depends on the account just read: public without an account code, not public
    // with one.
    s.isPublic = Bool(v, path, "public", s.account.empty());
    s.carriers = Texts(v, path, "carriers");
    if (const json* t = Get(v, "transit")) {
      std::vector<int> n = Numbers(*t, Key(path, "transit"));
      s.transit = std::set<int>(n.begin(), n.end());
    }
    s.guaranteed = Bool(v, path, "guaranteed", true);
    s.answer = Texts(v, path, "answer");
    const json& comps = Need(v, path, "components");
    std::string cp = Key(path, "components");
    List(comps, cp);
    if (comps.empty()) Fail(cp, "must hold at least one component");
    // Shared by all components, so a segment number may appear in only one component and only once
    // within it.
    std::set<int> seen;
    for (size_t i = 0; i < comps.size(); ++i) {
      std::string ip = Index(cp, i);
      Object(comps[i], ip);
      Component c;
      c.segments = Numbers(Need(comps[i], ip, "segments"), Key(ip, "segments"));
      if (c.segments.empty()) Fail(Key(ip, "segments"), "must name at least one segment");
      for (int n : c.segments)
        if (!seen.insert(n).second) Fail(Key(ip, "segments"), "repeats segment " + std::to_string(n));
      // Sorted only after the repeat check; the components themselves keep their journey order.
      // For example, [3, 2] becomes [2, 3].
      std::sort(c.segments.begin(), c.segments.end());
      c.basis = Text(comps[i], ip, "basis", true);
      if (c.basis.empty() || c.basis.find_first_of(" ./@") != std::string::npos)
        Fail(Key(ip, "basis"), "must be a fare basis without blanks, \".\", \"/\" or \"@\"");
      c.designator = Text(comps[i], ip, "designator", false);
      s.components.push_back(c);
    }
    const json& fares = Need(v, path, "fares");
    std::string fp = Key(path, "fares");
    Object(fares, fp);
    if (fares.empty()) Fail(fp, "must hold at least one passenger type");
    for (auto it = fares.begin(); it != fares.end(); ++it) {
      // The passenger type is stored in cp1252, while the error path keeps the UTF-8 key.
      // nlohmann::json iterates object keys in sorted order, so "fares" is held by type name, not
      // by the order written.
      std::string type = Utf8ToCp1252(it.key());
      s.fares.emplace_back(type, ReadTypeFare(it.value(), Key(fp, it.key()), s.components.size()));
    }
    return s;
  }

  Pricing ReadSection(const json& j) const {
    const std::string path = "pricing";
    Object(j, path);
    Pricing p;
    std::string local = Text(j, path, "localCurrency", false);
    if (!local.empty()) {
      // Only the length is checked, so any three characters pass.
      if (local.size() != 3) Fail(Key(path, "localCurrency"), "must be a three-letter currency code");
      p.localCurrency = local;
    }
    if (const json* nf = Get(j, "noFare")) {
      std::string np = Key(path, "noFare");
      Object(*nf, np);
      for (auto it = nf->begin(); it != nf->end(); ++it) {
        const std::string& form = it.key();
        // "FILE" is accepted in addition to the four quote forms and supplies the no-fare answer
        // for a filing.
        if (form != "FQ" && form != "FQ.Y" && form != "FQBA" && form != "FQBB" && form != "FILE")
          Fail(Key(np, form), "names no quote form (FQ, FQ.Y, FQBA, FQBB, FILE)");
        p.noFare[form] = Text(it.value(), Key(np, form));
      }
    }
    if (const json* sols = Get(j, "solutions")) {
      std::string sp = Key(path, "solutions");
      List(*sols, sp);
      for (size_t i = 0; i < sols->size(); ++i) p.solutions.push_back(ReadSolution((*sols)[i], Index(sp, i)));
    }
    return p;
  }
};

}  // namespace

// A new reader is made per call, so no state carries from one section to the next.
Pricing ReadPricingSection(const json& section) { return SectionReader().ReadSection(section); }

}  // namespace kf::training::pricing

namespace kf::training {
// The Pricing read is discarded; only the exception a bad section throws matters.
void CheckPricingSection(const nlohmann::json& section) { pricing::ReadPricingSection(section); }
}  // namespace kf::training
