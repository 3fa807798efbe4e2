/*
 * Writes the wording and layout of seven kinds of Bulgarian document, all drawn from one seed.
 * TWriter holds the layout being built, the random stream and the names already used. Each kind's
 * function draws its people, companies, dates and numbers first, then sets paragraphs, tables and
 * fixed-position text through TFlow and TLayout. As it goes it marks personal data as items,
 * judges and clerks as kept names, and public-looking numbers, courts and institutions as decoys.
 * LayOutDocument picks the kind's function and returns the finished layout. Every value comes from
 * the random stream in call order, so inserting or moving a draw changes everything drawn after it
 * for the same seed.
 */
#include "documents.h"

#include "flow.h"
#include "identities.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace inkveil::corpus {

using namespace Qt::StringLiterals;

namespace {

// The wording is written as UTF-16 literals joined to QStrings; Qt joins QStrings only.
QString operator+(const QString& left, const char16_t* right) {
    // These let expressions mix UTF-16 literals and QStrings in either order, as in u"..." + pAcc.
    // Two bare literals still cannot be added, which is why some chains start with a _s literal.
    return left + QString::fromUtf16(right);
}
QString operator+(const char16_t* left, const QString& right) {
    return QString::fromUtf16(left) + right;
}

// Near-black ink shared by most styles.
const QColor kInk(20, 20, 20);

// Bundles a font from TLayout::Font with a colour and a line factor; the defaults give regular
// upright ink at 1.2 line spacing.
TStyle Style(const QString& family, double points, bool bold = false, bool italic = false,
             const QColor& colour = kInk, double lineFactor = 1.2) {
    return {TLayout::Font(family, points, bold, italic), colour, lineFactor};
}

// A document under construction: its layout, its random stream and the names already given,
// so that no two people of one document share a given name or a family name.
class TWriter {
public:
    // The whole document's randomness flows from this seed through random, so the order of draws
    // fixes the output.
    explicit TWriter(std::uint64_t seed) : random(seed) {}

    // Turns the ASCII kind into a QString and lets the layout record the text as a planted item.
    TPiece Item(const char* kind, const QString& text) {
        return layout.Item(QString::fromLatin1(kind), text);
    }
    TPiece Keep(const QString& text) { return layout.Keep(text); }
    TPiece Decoy(const char* what, const QString& text) {
        return layout.Decoy(QString::fromLatin1(what), text);
    }
    // Hands MakePerson the names used so far, then adds the new given name and masculine family,
    // so later people in this document are checked against them.
    TPerson Person(int sex = -1) {
        TPerson person = MakePerson(random, sex, names);
        names << person.given << MasculineFamily(person);
        return person;
    }
    // A company's name is checked against people's names and other companies alike, and its
    // manager's names join names.
    TCompany Company() {
        TCompany company = MakeCompany(random, names + companies);
        companies << company.name;
        names << company.manager.given << MasculineFamily(company.manager);
        return company;
    }
    // The offset is drawn by Between from zero to the number of days between the dates, so the day
    // lands from from onward within the span.
    QDate Day(const QDate& from, const QDate& to) {
        return from.addDays(random.Between(0, int(from.daysTo(to))));
    }

    // Moved out whole by LayOutDocument once the kind's function returns.
    TLayout layout;
    TRandom random;
    QStringList names;
    QStringList companies;
};

// The word for a man or for a woman.
QString G(const TPerson& person, const char16_t* male, const char16_t* female) {
    // person.male picks the form, for example G(p, u"ищецът", u"ищцата").
    return QString::fromUtf16(person.male ? male : female);
}

// The first letter in capitals ("Ищецът" from "ищецът").
QString Capital(const QString& word) {
    // An empty word stays empty, since left(1) and mid(1) both give empty strings.
    return word.left(1).toUpper() + word.mid(1);
}

// The number as Amount formats it, then a space and the currency.
QString Lv(double amount) {
    return Amount(amount) + u" лв."_s;
}

// A line of text alone, at x or aligned within the flow's margins.
void Line(TFlow& flow, const TStyle& style, const TPieces& pieces, TAlign align = TAlign::Left,
          double after = 0) {
    // No indent is passed, so the line starts at the margin or is aligned within the flow's
    // margins.
    flow.Paragraph(style, pieces, align, 0, after);
}

// A signature line: a dotted line, the name in brackets under it, at x.
void Signature(TFlow& flow, TLayout& layout, const TStyle& style, double x, const QString& role,
               const TPiece& name) {
    // Writes onto the layout at the flow's y without moving the flow. Callers set f.y back for a
    // second signature and step past the pair afterwards. The name goes one line lower and 18 mm
    // further in, between slashes.
    const double top = flow.y;
    layout.Write(style, x, TFlow::Baseline(style, top), {role + u" ........................"_s});
    layout.Write(style, x + Mm(18), TFlow::Baseline(style, top + TFlow::LineHeight(style)),
                 {u"/"_s, name, u"/"_s});
}

// ---- Court act ----

struct TCourt {
    // Each court carries its name in normal case and in capitals, its address, town and division,
    // the court that hears appeals and its bar association, all of which the act prints.
    const char16_t* name;
    const char16_t* capitals;
    const char16_t* address;
    const char16_t* town;
    const char16_t* division;
    const char16_t* appeal;
    const char16_t* bar;
};

// Four courts; CourtAct picks one per act.
const TCourt kCourts[] = {
    {u"Софийски районен съд", u"СОФИЙСКИ РАЙОНЕН СЪД", u"гр. София 1606, бул. „Цар Борис III“ № 54",
     u"гр. София", u"II гражданско отделение, 45 състав", u"Софийски градски съд",
     u"Софийската адвокатска колегия"},
    {u"Районен съд – Петрич", u"РАЙОНЕН СЪД – ПЕТРИЧ", u"гр. Петрич 2850, ул. „Цар Борис III“ № 18",
     u"гр. Петрич", u"III граждански състав", u"Окръжен съд – Благоевград",
     u"Адвокатската колегия – Благоевград"},
    {u"Районен съд – Самоков", u"РАЙОНЕН СЪД – САМОКОВ", u"гр. Самоков 2000, ул. „Македония“ № 44",
     u"гр. Самоков", u"I граждански състав", u"Софийски окръжен съд",
     u"Софийската адвокатска колегия"},
    {u"Районен съд – Видин", u"РАЙОНЕН СЪД – ВИДИН",
     u"гр. Видин 3700, ул. „Цар Симеон Велики“ № 20", u"гр. Видин", u"II граждански състав",
     u"Окръжен съд – Видин", u"Адвокатската колегия – Видин"},
};

// Lays out a civil judgment on an unpaid loan. Parties, advocate, witness and expert, with their
// EGNs, addresses, IBANs and birth date, are items; the judge and clerk are kept names; court
// names, numbers, towns, bank and cadastral id are decoys.
void CourtAct(TWriter& w) {
    TRandom& r = w.random;
    const QString serif = u"Nimbus Roman"_s;
    const TStyle body = Style(serif, 11.5, false, false, kInk, 1.18);
    const TStyle bold = Style(serif, 11.5, true, false, kInk, 1.18);
    const TStyle title = Style(serif, 15, true);
    // Margins of 25 mm left, 18 mm right and 16 mm top and bottom; body paragraphs take an indent
    // of 12.5 mm.
    TFlow f(w.layout, Mm(25), kPageWidth - Mm(18), Mm(16), kPageHeight - Mm(16));
    const double indent = Mm(12.5);

    // All people, addresses, IBANs, dates and sums are drawn before any text, in this order;
    // reordering them changes the act for the same seed.
    const TCourt& court = kCourts[r.Below(int(std::size(kCourts)))];
    const TPerson judge = w.Person();
    const TPerson clerk = w.Person(0);
    const TPerson p = w.Person(); // the plaintiff
    const TPerson d = w.Person(); // the defendant
    const TPerson advocate = w.Person();
    const TPerson witness = w.Person();
    const TPerson expert = w.Person();
    const QString pAddress = MakeAddress(r);
    const QString dAddress = MakeAddress(r);
    const TBank dBank = MakeBank(r);
    const QString dIban = GroupByFour(MakeIban(r, dBank.code));
    const QString pIban = GroupByFour(MakeIban(r, MakeBank(r).code));
    // The dates are chained so they stay in order. The loan falls in 2020 or 2021, falls due 90 to
    // 365 days later, the claim follows 200 to 500 days after that, and the injunction 10 to 40
    // days after the claim. The act falls in the first half of 2024, with the hearing 14 to 40
    // days before it.
    const QDate act = w.Day({2024, 1, 8}, {2024, 6, 28});
    const QDate hearing = act.addDays(-r.Between(14, 40));
    const QDate loan = w.Day({2020, 3, 1}, {2021, 10, 30});
    const QDate due = loan.addDays(r.Between(90, 365));
    const QDate claim = due.addDays(r.Between(200, 500));
    const QDate injunction = claim.addDays(r.Between(10, 40));
    // The principal is a multiple of 50. The interest is a share of 8 to 25 per cent of it,
    // rounded to stotinki.
    const double principal = r.Between(20, 400) * 50.0;
    const double interest = std::round(principal * r.Uniform(0.08, 0.25) * 100) / 100;
    // The state fee is 4 per cent with a floor of 50: a principal of 1000 gives 40, so 50; a
    // principal of 5000 gives 200.
    const double fee = std::max(50.0, principal * 0.04);
    const double lawyer = r.Between(6, 30) * 50.0;
    // The case number takes the claim's year, for example гр. д. № 12345/2022 г.
    const QString caseNumber = u"гр. д. № %1/%2 г."_s.arg(r.Between(1000, 29999)).arg(claim.year());

    // Roles as the text names them: the plaintiff and the defendant, each a man or a woman.
    const QString pNom = G(p, u"ищецът", u"ищцата");
    const QString pAcc = G(p, u"ищеца", u"ищцата");
    const QString dNom = G(d, u"ответникът", u"ответницата");
    const QString dAcc = G(d, u"ответника", u"ответницата");

    // The court's letterhead: its name and address in small letters over a rule.
    const TStyle letterhead = Style(serif, 9, false, false, QColor(60, 60, 60));
    // The court's name and address are marked as decoys rather than items.
    f.Paragraph(letterhead,
                {w.Decoy("court", QString::fromUtf16(court.name)), u", ",
                 w.Decoy("registered address", QString::fromUtf16(court.address))},
                TAlign::Centre, 0, Pt(2));
    // A thin rule just under the letterhead, at the flow's current y.
    w.layout.Line(QLineF(f.Left(), f.y, f.Right(), f.y), QColor(90, 90, 90), Pt(0.5));
    f.Space(Pt(8));
    f.Paragraph(title, {u"Р Е Ш Е Н И Е"}, TAlign::Centre, 0, Pt(2));
    Line(f, body, {u"№ ", w.Decoy("act number", QString::number(r.Between(100, 29999)))},
         TAlign::Centre);
    Line(f, body,
         {w.Decoy("town", QString::fromUtf16(court.town)), u", ",
          w.Decoy("date of act", NumericDate(act)), u" г."},
         TAlign::Centre, Pt(6));
    Line(f, bold, {u"В ИМЕТО НА НАРОДА"}, TAlign::Centre, Pt(10));

    f.Paragraph(body,
                {w.Decoy("court", QString::fromUtf16(court.capitals)), u", ",
                 QString::fromUtf16(court.division),
                 u", в публично съдебно заседание на "_s + SpelledDate(hearing) + u", в състав:"_s},
                TAlign::Justify, indent);
    // The judge is a kept name, printed again at the foot; AddTruth lists the name once in keep
    // but records both marks.
    Line(f, bold, {u"РАЙОНЕН СЪДИЯ: ", w.Keep(judge.ShortName())}, TAlign::Centre, Pt(4));
    f.Paragraph(body,
                {u"при участието на секретаря ", w.Keep(clerk.ShortName()),
                 u", като разгледа докладваното от съдията ", w.Decoy("case number", caseNumber),
                 u" по описа на съда, за да се произнесе, взе предвид следното:"},
                TAlign::Justify, indent);
    // Both parties' full names, EGNs and addresses are items, and so is the advocate's short name;
    // the bar association is a decoy.
    f.Paragraph(body,
                {u"Производството е образувано по искова молба на " + pAcc + u" ",
                 w.Item("person", p.FullName()), u", ЕГН ", w.Item("egn", p.egn),
                 u", с постоянен адрес: ", w.Item("address", pAddress), u", чрез адв. ",
                 w.Item("person", advocate.ShortName()), u" от ",
                 w.Decoy("institution", QString::fromUtf16(court.bar)), u", срещу " + dAcc + u" ",
                 w.Item("person", d.FullName()), u", ЕГН ", w.Item("egn", d.egn), u", с адрес: ",
                 w.Item("address", dAddress),
                 u". Предявени са обективно кумулативно съединени искове с правно основание "
                 u"чл. 240, ал. 1 и чл. 86, ал. 1 ЗЗД."},
                TAlign::Justify, indent);
    // The defendant's family name alone is an item, as is the IBAN, so shortened mentions of a
    // person count too.
    f.Paragraph(body,
                {Capital(pNom) + u" твърди, че на "_s + NumericDate(loan) + u" г. е "_s +
                     G(p, u"предоставил", u"предоставила") + u" на " + dAcc + u" ",
                 w.Item("person", d.family),
                 u" в заем сумата от " + Lv(principal) + u", която " +
                     G(d, u"той се е задължил", u"тя се е задължила") + u" да върне до " +
                     NumericDate(due) + u" г. Сумата е преведена по банкова сметка с IBAN ",
                 w.Item("iban", dIban),
                 u". Въпреки отправените покани " + dNom + u" не е " + G(d, u"върнал", u"върнала") +
                     u" сумата. " + Capital(pNom) + u" моли съда да осъди " + dAcc + u" да " +
                     G(p, u"му", u"ѝ") +
                     u" заплати сумата, ведно със законната лихва от датата на подаване на "
                     u"исковата молба до окончателното изплащане, както и направените по делото "
                     u"разноски."},
                TAlign::Justify, indent);
    // The family name in the form used for the household is another item for the defendant.
    f.Paragraph(body,
                {u"В срока по чл. 131 ГПК " + dNom + u" е " + G(d, u"подал", u"подала") +
                     u" отговор на исковата молба, с който оспорва иска. Твърди, че сумата е "
                     u"получена като дарение по повод сватбата на сина " +
                     G(d, u"му", u"ѝ") + u" и че семейство ",
                 w.Item("person", d.familyPlural),
                 u" никога не са поемали задължение да я връщат."},
                TAlign::Justify, indent);
    f.Paragraph(body,
                {u"Съдът, като прецени събраните по делото доказателства поотделно и в тяхната "
                 u"съвкупност, приема за установено от фактическа страна следното:"},
                TAlign::Justify, indent);
    // The bank's name here is a decoy.
    f.Paragraph(body,
                {u"От представеното платежно нареждане от "_s + NumericDate(loan) +
                     u" г. се установява, че " + pNom + u" е " + G(p, u"превел", u"превела") +
                     u" по сметката на " + dAcc + u" в ",
                 w.Decoy("institution", dBank.name),
                 u" сумата от " + Lv(principal) + u" с основание „заем“."},
                TAlign::Justify, indent);
    // The witness's full name, birth date and later the family name alone are all items.
    f.Paragraph(body,
                {u"В открито съдебно заседание е "_s +
                     G(witness, u"разпитан свидетелят", u"разпитана свидетелката") + u" ",
                 w.Item("person", witness.FullName()),
                 u", " + G(witness, u"роден", u"родена") + u" на ",
                 w.Item("birthdate", NumericDate(witness.birth)),
                 u" г., без родство със страните. " +
                     G(witness, u"Свидетелят заявява, че е присъствал",
                       u"Свидетелката заявява, че е присъствала") +
                     u" на разговора между страните и че " + dNom + u" ",
                 w.Item("person", d.family),
                 u" е " + G(d, u"обещал", u"обещала") +
                     u" да върне парите „до края на годината“. Съдът кредитира показанията на " +
                     G(witness, u"свидетеля", u"свидетелката") + u" ",
                 w.Item("person", witness.family),
                 u" като логични, последователни и съответни на писмените доказателства."},
                TAlign::Justify, indent);
    f.Paragraph(body,
                {u"От заключението на съдебно-счетоводната експертиза, изготвена от вещото лице ",
                 w.Item("person", expert.ShortName()),
                 u", което съдът кредитира като обективно и компетентно, се установява, че "
                 u"законната лихва върху главницата за периода от "_s +
                     NumericDate(due.addDays(1)) + u" г. до " + NumericDate(claim) +
                     u" г. възлиза на " + Lv(interest)},
                TAlign::Justify, indent);
    f.Paragraph(body,
                {u"При така установената фактическа обстановка съдът намира от правна страна "
                 u"следното:"},
                TAlign::Justify, indent);
    f.Paragraph(body,
                {u"Предявеният иск е с правно основание чл. 240, ал. 1 ЗЗД. С договора за заем "
                 u"заемодателят предава в собственост на заемателя пари или други заместими "
                 u"вещи, а заемателят се задължава да върне заетата сума или вещи от същия вид, "
                 u"количество и качество. В тежест на "_s +
                 pAcc +
                 u" е да докаже предаването на сумата и съгласието за връщането ѝ. "
                 u"Съдът намира, че " +
                 pNom + u" е " + G(p, u"провел", u"провела") +
                 u" пълно и главно доказване на тези факти."},
                TAlign::Justify, indent);
    f.Paragraph(body,
                {u"Възражението на "_s + dAcc +
                     u", че сумата е дадена като дарение, остана недоказано. Обстоятелството, "
                     u"че средствата са използвани за сватбата на сина на семейство ",
                 w.Item("person", d.familyPlural),
                 u", не променя основанието, на което са предадени."},
                TAlign::Justify, indent);
    // The cadastral id and the town are decoys; the town is always Самоков, whichever court was
    // drawn.
    f.Paragraph(body,
                {u"С определение от "_s + NumericDate(injunction) +
                     u" г. съдът е допуснал обезпечение на иска чрез възбрана върху недвижим имот "
                     u"с идентификатор ",
                 w.Decoy("cadastral number", MakeCadastralId(r)),
                 u" по кадастралната карта и кадастралните регистри на ",
                 w.Decoy("town", u"гр. Самоков"_s), u", собственост на " + dAcc + u"."},
                TAlign::Justify, indent);
    // The costs appear as one total, fee plus lawyer, and then split into their two parts.
    f.Paragraph(body,
                {u"По разноските: с оглед изхода на спора и на основание чл. 78, ал. 1 ГПК "_s +
                     dNom + u" дължи на " + pAcc + u" направените по делото разноски в размер на " +
                     Lv(fee + lawyer) + u", от които " + Lv(fee) + u" държавна такса и " +
                     Lv(lawyer) + u" адвокатско възнаграждение, изплатено на адв. ",
                 w.Item("person", advocate.family), u"."},
                TAlign::Justify, indent);
    f.Paragraph(body, {u"Воден от горното, ", w.Decoy("court", QString::fromUtf16(court.name))},
                TAlign::Justify, indent, Pt(6));
    Line(f, bold, {u"Р Е Ш И:"}, TAlign::Centre, Pt(6));
    // The defendant's full name is upper-cased here, so the same person appears as an item in
    // another casing.
    f.Paragraph(
        body,
        {u"ОСЪЖДА ", w.Item("person", d.FullName().toUpper()), u", ЕГН ", w.Item("egn", d.egn),
         u", с адрес: ", w.Item("address", dAddress), u", да заплати на ",
         w.Item("person", p.FullName()), u", ЕГН ", w.Item("egn", p.egn),
         u", на основание чл. 240, ал. 1 ЗЗД сумата от " + Lv(principal) +
             u", представляваща невърнат заем, ведно със законната лихва от " + NumericDate(claim) +
             u" г. до окончателното изплащане, както и на основание чл. 78, ал. 1 ГПК "
             u"сумата от " +
             Lv(fee + lawyer) + u" – разноски по делото."},
        TAlign::Justify, indent);
    f.Paragraph(
        body,
        {u"Присъдените суми да бъдат преведени по банковата сметка на "_s + pAcc + u": IBAN ",
         w.Item("iban", pIban), u"."},
        TAlign::Justify, indent);
    f.Paragraph(body,
                {u"Решението подлежи на обжалване пред ",
                 w.Decoy("court", QString::fromUtf16(court.appeal)),
                 u" в двуседмичен срок от връчването му на страните."},
                TAlign::Justify, indent);
    // Two more abbreviations, family with initials and initials with family, each an item.
    f.Paragraph(body,
                {u"Препис от решението да се връчи на ", w.Item("person", d.FamilyAndInitials()),
                 u" и на ", w.Item("person", p.InitialsAndFamily()), u"."},
                TAlign::Justify, indent, Pt(14));
    // The closing judge line is right-aligned, unlike the centred one at the top.
    Line(f, bold, {u"РАЙОНЕН СЪДИЯ: ", w.Keep(judge.ShortName())}, TAlign::Right);
}

// ---- Invoice ----

struct TGoods {
    // One row of an invoice's goods table; the price is per unit in leva and the quantity is drawn
    // per invoice page.
    QString name;
    QString unit;
    int quantity;
    double price;
};

std::vector<TGoods> MakeGoods(TWriter& w) {
    TRandom& r = w.random;
    // The catalogue is rebuilt on each call, so quantities, the ISBN and the month are drawn again
    // for each invoice page, using random values even for goods that are not chosen.
    std::vector<TGoods> all = {
        {u"Лаптоп Lenovo ThinkPad E14"_s, u"бр."_s, r.Between(1, 3), 1489.00},
        {u"Монитор Dell P2422H"_s, u"бр."_s, r.Between(1, 4), 389.90},
        {u"Книга „История на българските земи“, ISBN "_s + MakeIsbn(r), u"бр."_s, r.Between(2, 10),
         32.50},
        {u"Абонаментна поддръжка за месец "_s + MonthName(r.Between(1, 12)), u"мес."_s, 1, 240.00},
        {u"Доставка до адрес на клиента"_s, u"усл."_s, 1, 18.00},
        {u"Офис стол „Ергон“"_s, u"бр."_s, r.Between(1, 6), 219.00},
        {u"Тонер касета HP 59A"_s, u"бр."_s, r.Between(1, 5), 154.80},
    };
    std::vector<TGoods> chosen;
    // Chance is called for every entry, before the size test, so seven draws are made each time;
    // an entry is taken only while fewer than five are chosen.
    for (const TGoods& goods : all)
        if (r.Chance(0.55) && chosen.size() < 5)
            chosen.push_back(goods);
    // With fewer than two chosen, the laptop and the book are used instead.
    if (chosen.size() < 2)
        chosen = {all[0], all[2]};
    return chosen;
}

// The parties' frames of an invoice side by side; each entry a line of a frame.
void PartyFrames(TFlow& f, TLayout& layout, const TStyle& head, const TStyle& text,
                 const std::vector<TPieces>& left, const std::vector<TPieces>& right) {
    // Two frames of equal width with a 6 mm gap between them fill the flow's width.
    const double gap = Mm(6);
    const double width = (f.Right() - f.Left() - gap) / 2;
    const double top = f.y;
    double bottom = top;
    const std::vector<TPieces>* sides[] = {&left, &right};
    for (int side = 0; side < 2; ++side) {
        const double x = f.Left() + side * (width + gap);
        // Each side is set in its own flow, inset 3 mm and starting 2 mm below the top; the first
        // entry uses the heading style.
        TFlow inner(layout, x + Mm(3), x + width - Mm(3), top + Mm(2), kPageHeight);
        const std::vector<TPieces>& lines = *sides[side];
        for (std::size_t k = 0; k < lines.size(); ++k)
            inner.Paragraph(k == 0 ? head : text, lines[k], TAlign::Left, 0, Pt(1));
        // bottom follows the taller side plus 1.5 mm, so both frames end at the same height.
        bottom = std::max(bottom, inner.y + Mm(1.5));
    }
    // The frames are drawn only after both sides have been measured, because their height depends
    // on the longer side.
    for (int side = 0; side < 2; ++side)
        layout.Frame(QRectF(f.Left() + side * (width + gap), top, width, bottom - top),
                     QColor(60, 60, 60), Pt(0.7));
    // The outer flow resumes 5 mm under the frames; the inner flows never move it.
    f.y = bottom + Mm(5);
}

// One invoice on its page; buyer: the buyer's frame.
void InvoicePage(TWriter& w, TFlow& f, const TCompany& seller, const std::vector<TPieces>& buyer,
                 const TPiece& received, const QDate& issued) {
    TRandom& r = w.random;
    const QString sans = u"Nimbus Sans"_s;
    const TStyle text = Style(sans, 10);
    const TStyle bold = Style(sans, 10, true);
    const TStyle small = Style(sans, 9);
    const TStyle smallBold = Style(sans, 9, true);

    // The seller's name is written at the flow's top without moving it, so the right-aligned title
    // that follows shares that first line.
    const double top = f.y;
    w.layout.Write(Style(sans, 16, true, false, QColor(25, 60, 120)), f.Left(),
                   TFlow::Baseline(Style(sans, 16, true), top), {seller.name});
    f.Paragraph(Style(sans, 20, true), {u"ФАКТУРА"}, TAlign::Right, 0, 0);
    f.Paragraph(bold, {u"ОРИГИНАЛ"}, TAlign::Right, 0, Pt(4));
    f.Paragraph(text, {u"№ ", w.Decoy("invoice number", DecoyDigits(r, 10, 4))}, TAlign::Right, 0,
                0);
    f.Paragraph(text, {u"Дата на издаване: ", w.Decoy("date of act", NumericDate(issued)), u" г."},
                TAlign::Right, 0, 0);
    f.Paragraph(text, {u"Дата на данъчното събитие: "_s + NumericDate(issued) + u" г."},
                TAlign::Right, 0, 0);
    // The place is the seat up to its first comma, with a trailing space and digits removed: "гр.
    // София 1000, ул. ..." gives "гр. София".
    const QString place = seller.seat.section(u',', 0, 0).remove(QRegularExpression(u" \\d+$"_s));
    f.Paragraph(text, {u"Място на сделката: ", w.Decoy("town", place)}, TAlign::Right, 0, Pt(10));

    // The seller's VAT number is its EIK with BG in front. Both are items, while the seat is a
    // decoy.
    const std::vector<TPieces> sellerLines = {
        {u"ДОСТАВЧИК"},
        {u"Име: "_s + seller.name},
        {u"ЕИК: ", w.Item("eik", seller.eik)},
        {u"ДДС №: ", w.Item("vat", u"BG"_s + seller.eik)},
        {u"Адрес: ", w.Decoy("registered address", seller.seat)},
        {u"МОЛ: ", w.Item("person", seller.manager.ShortName())},
    };
    // The buyer goes in the left frame and the seller in the right.
    PartyFrames(f, w.layout, bold, text, buyer, sellerLines);

    const std::vector<TGoods> goods = MakeGoods(w);
    std::vector<std::vector<TPieces>> rows;
    double base = 0;
    for (std::size_t k = 0; k < goods.size(); ++k) {
        const TGoods& g = goods[k];
        // Each line's value is price times quantity, and the lines' sum is the tax base.
        const double value = g.price * g.quantity;
        base += value;
        TPieces name = {g.name};
        if (g.name.contains(u"ISBN"_s)) {
            // The text after "ISBN " becomes a decoy of its own, while the prefix stays plain
            // text.
            const qsizetype at = g.name.indexOf(u"ISBN "_s) + 5;
            name = {g.name.left(at), w.Decoy("ISBN", g.name.mid(at))};
        }
        rows.push_back({{QString::number(k + 1)},
                        name,
                        {g.unit},
                        {QString::number(g.quantity)},
                        {Amount(g.price)},
                        {Amount(value)}});
    }
    // Six columns whose widths add up to 158 mm.
    const std::vector<TFlow::TColumn> columns = {{Mm(9), TAlign::Centre},  {Mm(76)},
                                                 {Mm(14), TAlign::Centre}, {Mm(12), TAlign::Right},
                                                 {Mm(22), TAlign::Right},  {Mm(25), TAlign::Right}};
    f.Table(columns,
            {{u"№"},
             {u"Наименование на стоката или услугата"},
             {u"Мярка"},
             {u"Кол."},
             {u"Ед. цена"},
             {u"Стойност"}},
            rows, smallBold, small);
    f.Space(Mm(4));
    // VAT is 20 per cent rounded to stotinki: a base of 1522.45 gives round(30449) / 100 = 304.49.
    const double vat = std::round(base * 20) / 100;
    f.Paragraph(text, {u"Данъчна основа: "_s + Lv(base)}, TAlign::Right, 0, 0);
    f.Paragraph(text, {u"ДДС 20 %: "_s + Lv(vat)}, TAlign::Right, 0, 0);
    f.Paragraph(bold, {u"Сума за плащане: ", w.Decoy("amount", Lv(base + vat))}, TAlign::Right, 0,
                Pt(10));
    f.Paragraph(text, {u"Начин на плащане: по банков път"}, TAlign::Left, 0, 0);
    f.Paragraph(text, {u"Банка: ", w.Decoy("institution", seller.bank), u", BIC: "_s + seller.bic},
                TAlign::Left, 0, 0);
    f.Paragraph(text, {u"IBAN: ", w.Item("iban", GroupByFour(seller.iban))}, TAlign::Left, 0, 0);
    f.Paragraph(text,
                {u"Основание: поръчка № ", w.Decoy("order number", DecoyDigits(r, 6)),
                 u" от "_s + NumericDate(issued.addDays(-r.Between(2, 20))) + u" г."},
                TAlign::Left, 0, Mm(14));
    // Both signatures start at the same y. Afterwards the flow jumps two line heights down, past
    // the dotted line and the bracketed name.
    const double signatures = f.y;
    Signature(f, w.layout, text, f.Left(), u"Получил:"_s, received);
    f.y = signatures;
    // The issuer is a fresh person, drawn after the table.
    Signature(f, w.layout, text, f.Left() + Mm(90), u"Съставил:"_s,
              w.Item("person", w.Person().ShortName()));
    f.y = signatures + 2 * TFlow::LineHeight(text);
}

// Two invoice pages from one seller: first a company buyer, then, after NewPage, a private buyer
// dated one to nine days later. The goods are drawn again for the second page.
void Invoice(TWriter& w) {
    TRandom& r = w.random;
    TFlow f(w.layout, Mm(20), kPageWidth - Mm(18), Mm(18), kPageHeight - Mm(18));
    const TCompany seller = w.Company();
    const TCompany buyer = w.Company();
    const QDate issued = w.Day({2024, 1, 3}, {2024, 5, 30});

    // A company buys.
    const std::vector<TPieces> company = {
        {u"ПОЛУЧАТЕЛ"},
        {u"Име: "_s + buyer.name},
        {u"ЕИК: ", w.Item("eik", buyer.eik)},
        {u"ДДС №: ", w.Item("vat", u"BG"_s + buyer.eik)},
        {u"Адрес: ", w.Decoy("registered address", buyer.seat)},
        {u"МОЛ: ", w.Item("person", buyer.manager.ShortName())},
    };
    // The receiver who signs is the buyer's manager, as an item.
    InvoicePage(w, f, seller, company, w.Item("person", buyer.manager.ShortName()), issued);

    // A person buys.
    f.NewPage();
    // The private buyer's full name, EGN, address and phone are items.
    const TPerson person = w.Person();
    const std::vector<TPieces> natural = {
        {u"ПОЛУЧАТЕЛ"},
        {u"Име: ", w.Item("person", person.FullName())},
        {u"ЕГН: ", w.Item("egn", person.egn)},
        {u"Адрес: ", w.Item("address", MakeAddress(r))},
        {u"Тел.: ", w.Item("phone", MakeMobile(r))},
    };
    InvoicePage(w, f, seller, natural, w.Item("person", person.ShortName()),
                issued.addDays(r.Between(1, 9)));
}

// ---- Contract ----

void Contract(TWriter& w) {
    TRandom& r = w.random;
    const QString serif = u"P052"_s;
    const TStyle body = Style(serif, 11.5, false, false, kInk, 1.22);
    const TStyle bold = Style(serif, 11.5, true, false, kInk, 1.22);
    // Margins of 25 mm left, 20 mm right, top and bottom, with a 10 mm indent on the body
    // paragraphs.
    TFlow f(w.layout, Mm(25), kPageWidth - Mm(20), Mm(20), kPageHeight - Mm(20));

    const TPerson seller = w.Person();
    const TPerson buyer = w.Person();
    const TPerson proxy = w.Person(); // a foreigner acting for the buyer
    const QDate signedOn = w.Day({2024, 9, 2}, {2024, 12, 20});
    const QDate issued = w.Day({2015, 1, 10}, {2023, 6, 30});
    const QString town = MakeTown(r);
    // Each address is a local part from the person plus a picked domain. Both are printed twice,
    // in the party block and in Art. 7, and every mention is an item.
    const QString sellerMail =
        seller.MailLocal(r) + r.Pick({u"@abv.bg", u"@gmail.com", u"@mail.bg"});
    const QString buyerMail =
        buyer.MailLocal(r) + r.Pick({u"@gmail.com", u"@yahoo.com", u"@dir.bg"});
    static const char16_t* const cars[][2] = {{u"Фолксваген", u"Голф"}, {u"Шкода", u"Октавия"},
                                              {u"Опел", u"Астра"},      {u"Тойота", u"Авенсис"},
                                              {u"Рено", u"Меган"},      {u"Дачия", u"Логан"}};
    // A reference to one make and model pair from the table.
    const auto& car = cars[r.Below(int(std::size(cars)))];
    // The price is a multiple of 500 leva.
    const double price = r.Between(8, 60) * 500.0;
    const TBank bank = MakeBank(r);

    Line(f, Style(serif, 15, true), {u"ДОГОВОР"}, TAlign::Centre);
    Line(f, bold, {u"за покупко-продажба на моторно превозно средство"}, TAlign::Centre, Pt(12));
    f.Paragraph(body, {u"Днес, "_s + NumericDate(signedOn) + u" г., в " + town + u", между:"},
                TAlign::Justify, Mm(10));
    // Seller block: name, EGN, ID card number, address, phone and e-mail are items; mid(4) drops
    // the first four characters of the town that issued the card.
    f.Paragraph(body,
                {u"1. ", w.Item("person", seller.FullName()), u", ЕГН ", w.Item("egn", seller.egn),
                 u", " + G(seller, u"притежаващ", u"притежаваща") + u" лична карта № ",
                 w.Item("idcard", MakeIdCardNumber(r, false)),
                 u", издадена на "_s + NumericDate(issued) + u" г. от МВР – " + MakeTown(r).mid(4) +
                     u", с постоянен адрес: ",
                 w.Item("address", MakeAddress(r)), u", тел. ", w.Item("phone", MakeMobile(r)),
                 u", e-mail: ", w.Item("email", sellerMail),
                 u", " + G(seller, u"наричан", u"наричана") + u" по-долу за краткост ПРОДАВАЧ, и"},
                TAlign::Justify, Mm(10));
    // The buyer block adds the proxy's name, LNCH and passport number as items; the buyer's card
    // was issued in summer 2024, before the sale in autumn.
    f.Paragraph(
        body,
        {u"2. ", w.Item("person", buyer.FullName()), u", ЕГН ", w.Item("egn", buyer.egn),
         u", " + G(buyer, u"притежаващ", u"притежаваща") + u" лична карта № ",
         w.Item("idcard", MakeIdCardNumber(r, true)),
         u", издадена на "_s + NumericDate(w.Day({2024, 6, 3}, {2024, 8, 30})) + u" г. от МВР – " +
             MakeTown(r).mid(4) + u", с постоянен адрес: ",
         w.Item("address", MakeAddress(r)), u", тел. ", w.Item("phone", MakeMobile(r)),
         u", e-mail: ", w.Item("email", buyerMail), u", чрез пълномощника си ",
         w.Item("person", proxy.FullName()),
         u", " + G(proxy, u"гражданин", u"гражданка") + u" на Република Северна Македония, ЛНЧ ",
         w.Item("lnch", MakeLnch(r)), u", паспорт № ", w.Item("document", MakeDocumentNumber(r)),
         u", " + G(buyer, u"наричан", u"наричана") + u" по-долу за краткост КУПУВАЧ,"},
        TAlign::Justify, Mm(10));
    f.Paragraph(body, {u"се сключи настоящият договор за следното:"}, TAlign::Justify, Mm(10),
                Pt(8));

    Line(f, bold, {u"I. ПРЕДМЕТ НА ДОГОВОРА"}, TAlign::Centre, Pt(4));
    // The plate and VIN are items; the engine number, a picked prefix followed by six digits, is a
    // decoy.
    f.Paragraph(body,
                {u"Чл. 1. ПРОДАВАЧЪТ продава на КУПУВАЧА следното моторно превозно средство: лек "
                 u"автомобил, марка „"_s +
                     QString::fromUtf16(car[0]) + u"“, модел „" + QString::fromUtf16(car[1]) +
                     u"“, с рег. № ",
                 w.Item("plate", MakePlate(r, r.Chance(0.3))),
                 u", идентификационен номер на рамата (VIN) ", w.Item("vin", MakeVin(r)),
                 u", номер на двигателя ",
                 w.Decoy("engine number",
                         u"%1%2"_s.arg(r.Pick({u"CAX", u"K9K", u"1ND", u"BXE"})).arg(r.Digits(6))),
                 u", цвят "_s + r.Pick({u"сив металик", u"бял", u"черен", u"тъмносин"}) +
                     u", дата на първа регистрация " +
                     NumericDate(w.Day({2008, 1, 1}, {2019, 12, 31})) + u" г."},
                TAlign::Justify, Mm(10));
    f.Paragraph(body,
                {u"Чл. 2. ПРОДАВАЧЪТ декларира, че автомобилът е негова собственост, не е "
                 u"обременен с вещни тежести, не е предмет на съдебни спорове и не е залог по "
                 u"реда на Закона за особените залози."},
                TAlign::Justify, Mm(10), Pt(8));

    Line(f, bold, {u"II. ЦЕНА И НАЧИН НА ПЛАЩАНЕ"}, TAlign::Centre, Pt(4));
    f.Paragraph(body,
                {u"Чл. 3. Страните се споразумяха за продажна цена от "_s + Lv(price) +
                     u", която КУПУВАЧЪТ заплаща по банкова сметка на ПРОДАВАЧА с IBAN ",
                 w.Item("iban", GroupByFour(MakeIban(r, bank.code))), u" в ",
                 w.Decoy("institution", bank.name), u" в деня на подписване на настоящия договор."},
                TAlign::Justify, Mm(10));
    f.Paragraph(body,
                {u"Чл. 4. Собствеността и рискът от случайното погиване на автомобила преминават "
                 u"върху КУПУВАЧА от момента на подписване на договора и заплащане на цената."},
                TAlign::Justify, Mm(10), Pt(8));

    Line(f, bold, {u"III. ПРАВА И ЗАДЪЛЖЕНИЯ НА СТРАНИТЕ"}, TAlign::Centre, Pt(4));
    f.Paragraph(body,
                {u"Чл. 5. ПРОДАВАЧЪТ предава на КУПУВАЧА автомобила, двата ключа и свидетелството "
                 u"за регистрация при подписване на договора."},
                TAlign::Justify, Mm(10));
    f.Paragraph(body,
                {u"Чл. 6. КУПУВАЧЪТ се задължава в едномесечен срок да регистрира автомобила на "
                 u"свое име в сектор „Пътна полиция“ при ",
                 w.Decoy("institution", u"Министерство на вътрешните работи"_s), u"."},
                TAlign::Justify, Mm(10));
    f.Paragraph(body,
                {u"Чл. 7. Съобщенията между страните се изпращат на адресите на електронна поща, "
                 u"посочени в договора: ",
                 w.Item("email", sellerMail), u" за ПРОДАВАЧА и ", w.Item("email", buyerMail),
                 u" за КУПУВАЧА. При промяна на адреса си страната уведомява другата в тридневен "
                 u"срок."},
                TAlign::Justify, Mm(10), Pt(8));

    Line(f, bold, {u"IV. ЗАКЛЮЧИТЕЛНИ РАЗПОРЕДБИ"}, TAlign::Centre, Pt(4));
    f.Paragraph(body,
                {u"Чл. 8. За неуредените в договора въпроси се прилагат разпоредбите на Закона "
                 u"за задълженията и договорите. Договорът е съставен в три еднообразни "
                 u"екземпляра – по един за всяка от страните и един за нотариуса."},
                TAlign::Justify, Mm(10));
    // The notary's file number and district court are decoys, while the notary's register number
    // stays plain text.
    f.Paragraph(body,
                {u"Подписите на страните са заверени под рег. № ",
                 w.Decoy("file number", QString::number(r.Between(1000, 9999))),
                 u" от "_s + NumericDate(signedOn) + u" г. от нотариус с рег. № " +
                     QString::number(r.Between(100, 680)) +
                     u" на Нотариалната камара, с район на действие ",
                 w.Decoy("court", u"Районен съд – Петрич"_s), u"."},
                TAlign::Justify, Mm(10), Mm(16));
    // Room for three lines is asked for before the signatures, because Signature writes at a fixed
    // place and neither moves nor breaks the flow.
    f.Room(3 * TFlow::LineHeight(body));
    const double signatures = f.y;
    Signature(f, w.layout, body, f.Left(), u"ПРОДАВАЧ:"_s, w.Item("person", seller.ShortName()));
    f.y = signatures;
    Signature(f, w.layout, body, f.Left() + Mm(88), u"КУПУВАЧ:"_s,
              w.Item("person", buyer.ShortName()));
    f.y = signatures + 2 * TFlow::LineHeight(body);
}

// ---- Application form with digit boxes ----

void Form(TWriter& w) {
    TRandom& r = w.random;
    const QString sans = u"DejaVu Sans"_s;
    const TStyle label = Style(sans, 10);
    const TStyle caption = Style(sans, 7, false, true, QColor(90, 90, 90));
    // Typed values are set in monospaced bold blue, as if filled in by hand.
    const TStyle value = Style(u"Nimbus Mono PS"_s, 12, true, false, QColor(20, 35, 110));
    TFlow f(w.layout, Mm(22), kPageWidth - Mm(18), Mm(18), kPageHeight - Mm(18));

    const TPerson applicant = w.Person();
    const TPerson deceased = w.Person();
    const QDate today = w.Day({2024, 1, 3}, {2024, 6, 28});
    const QDate died = today.addDays(-r.Between(20, 300));
    // Values and digit boxes start 48 mm right of the margin; each digit box is 6.5 by 8 mm.
    const double boxesAt = f.Left() + Mm(48);
    const QSizeF box(Mm(6.5), Mm(8));

    f.Paragraph(label,
                {u"Вх. № ", w.Decoy("file number", u"94-00-"_s + DecoyDigits(r, 4)),
                 u" / "_s + NumericDate(today) + u" г."},
                TAlign::Left, 0, Pt(6));
    f.Paragraph(Style(sans, 11, true), {u"ДО"}, TAlign::Right, 0, 0);
    f.Paragraph(Style(sans, 11, true), {u"КМЕТА НА"}, TAlign::Right, 0, 0);
    f.Paragraph(Style(sans, 11, true), {w.Decoy("institution", u"ОБЩИНА САМОКОВ"_s)}, TAlign::Right,
                0, Pt(14));
    Line(f, Style(sans, 16, true), {u"З А Я В Л Е Н И Е"}, TAlign::Centre);
    Line(f, label, {u"за издаване на удостоверение за наследници"}, TAlign::Centre, Pt(14));

    // A field: its label, the value typed on ruled lines, a caption under them.
    auto field = [&](const QString& name, const TPieces& typed, const QString& under) {
        // The label is placed on the value's baseline, so both read as one line.
        const double top = f.y;
        w.layout.Write(label, f.Left(), TFlow::Baseline(value, top), {name});
        TFlow typing(w.layout, boxesAt, f.Right(), top, kPageHeight);
        // The typed text is first broken only to count its lines. A rule is drawn 3 pt under each
        // baseline, then the text is written over the rules.
        const std::size_t lines = typing.Break(value.font, typed, f.Right() - boxesAt).size();
        for (std::size_t k = 0; k < lines; ++k) {
            const double rule = TFlow::Baseline(value, top + double(k) * TFlow::LineHeight(value));
            w.layout.Line(QLineF(boxesAt, rule + Pt(3), f.Right(), rule + Pt(3)),
                          QColor(90, 90, 90), Pt(0.5));
        }
        typing.Paragraph(value, typed, TAlign::Left, 0, 0);
        // The outer flow continues under the typed lines, with the caption, when given, centred
        // below.
        f.y = typing.y;
        if (!under.isEmpty())
            Line(f, caption, {under}, TAlign::Centre);
        f.Space(Pt(6));
    };
    // A row of digit boxes.
    auto boxes = [&](const QString& name, const TPiece& digits, const QString& hint) {
        const double top = f.y;
        // The label is set roughly level with the middle of the box row. WriteInBoxes receives the
        // item's text and its mark, so the boxed digits stay an item in the truth.
        w.layout.Write(label, f.Left(), top + box.height() / 2 + Pt(3.5), {name});
        w.layout.WriteInBoxes(value, QRectF(QPointF(boxesAt, top), box), digits.text, digits.mark);
        if (!hint.isEmpty())
            w.layout.Write(caption, boxesAt + Mm(80), top + box.height() / 2 + Pt(2.5), {hint});
        // The row advances by the box height plus 9 pt, whatever the label's height.
        f.y = top + box.height() + Pt(9);
    };

    // The applicant's name is upper-cased, as on a form filled in capitals.
    field(u"Заявител:"_s, {w.Item("person", applicant.FullName().toUpper())},
          u"(име, презиме, фамилия)"_s);
    boxes(u"ЕГН:"_s, w.Item("egn", applicant.egn), QString());
    boxes(u"Дата на раждане:"_s, w.Item("birthdate", NumericDate(applicant.birth)),
          u"(ден, месец, година)"_s);
    field(u"Лична карта №:"_s,
          {w.Item("idcard", MakeIdCardNumber(r, r.Chance(0.5))),
           u", изд. "_s + NumericDate(w.Day({2016, 1, 1}, {2024, 5, 1}))},
          QString());
    field(u"Постоянен адрес:"_s, {w.Item("address", MakeAddress(r))}, QString());
    field(u"Телефон:"_s, {w.Item("phone", MakeMobile(r))}, QString());
    field(u"Електронна поща:"_s,
          {w.Item("email", applicant.MailLocal(r) + r.Pick({u"@abv.bg", u"@gmail.com"}))},
          QString());
    f.Space(Pt(6));
    // The deceased's name and last address are items; the place of death is a decoy.
    f.Paragraph(
        label,
        {u"Моля да ми бъде издадено удостоверение за наследници на ",
         w.Item("person", deceased.FullName()),
         u", " + G(deceased, u"починал", u"починала") + u" на "_s + NumericDate(died) + u" г. в ",
         w.Decoy("town", u"гр. Самоков"_s), u", с последен постоянен адрес: ",
         w.Item("address", MakeAddress(r)), u"."},
        TAlign::Justify, Mm(10), Pt(8));
    // The deceased's EGN goes in boxes, with the label in the deceased's gender.
    boxes(G(deceased, u"ЕГН на починалия:", u"ЕГН на починалата:"), w.Item("egn", deceased.egn),
          QString());
    f.Paragraph(label,
                {u"Удостоверението ми е необходимо за уреждане на наследствени права пред "
                 u"нотариус и пред ",
                 w.Decoy("institution", u"Банка ДСК"_s), u"."},
                TAlign::Justify, Mm(10), Pt(8));
    f.Paragraph(label, {u"Прилагам:"}, TAlign::Left, 0, 0);
    f.Paragraph(label,
                {u"1. Препис-извлечение от акт за смърт № ",
                 w.Decoy("act number", QString::number(r.Between(100, 2999))),
                 u" от "_s + NumericDate(died.addDays(1)) + u" г."},
                TAlign::Left, Mm(6), 0);
    f.Paragraph(label, {u"2. Копие от документ за самоличност."}, TAlign::Left, Mm(6), Mm(18));
    // The date and the signature line share one baseline at the flow's end; they are written
    // without moving the flow.
    const double bottom = f.y;
    w.layout.Write(label, f.Left(), TFlow::Baseline(label, bottom),
                   {u"Дата: "_s + NumericDate(today) + u" г."});
    w.layout.Write(label, f.Left() + Mm(95), TFlow::Baseline(label, bottom),
                   {u"Подпис: ........................"});
}

// ---- Bank letter ----

void BankLetter(TWriter& w) {
    TRandom& r = w.random;
    const QString sans = u"DejaVu Sans"_s;
    const TStyle body = Style(sans, 10, false, false, kInk, 1.3);
    const TBank bank = MakeBank(r);
    const TPerson customer = w.Person();
    const TPerson officer = w.Person();
    const QString iban = GroupByFour(MakeIban(r, bank.code));
    const QDate today = w.Day({2024, 1, 3}, {2024, 6, 28});
    // One of three panel colours, picked by Below(3).
    static const QColor panels[] = {QColor(0, 86, 63), QColor(18, 52, 110), QColor(120, 20, 40)};
    const QColor panel = panels[r.Below(3)];
    const QColor light(240, 240, 225);

    // The header panel: the bank's name, the customer's name and IBAN in light letters.
    w.layout.Fill(QRectF(0, 0, kPageWidth, Mm(34)), panel);
    const TStyle bankName = Style(sans, 17, true, false, light);
    const TStyle panelText = Style(sans, 10, false, false, light);
    const TStyle panelBold = Style(sans, 10, true, false, light);
    // The bank's name and the centre's name sit at fixed heights of 14 and 24 mm inside the panel.
    w.layout.Write(bankName, Mm(20), Mm(14), {w.Decoy("institution", bank.name)});
    w.layout.Write(panelText, Mm(20), Mm(24), {u"Финансов център „Сердика“"});
    const TPieces clientLine = {u"Клиент: ", w.Item("person", customer.ShortName().toUpper())};
    const TPieces ibanLine = {u"IBAN: ", w.Item("iban", iban)};
    const double right = kPageWidth - Mm(18);
    // Right-aligned by hand: the line's measured width is subtracted from the right margin. The
    // client line and the IBAN line are both items.
    w.layout.Write(panelBold, right - TLayout::Width(panelBold.font, clientLine), Mm(24),
                   clientLine);
    w.layout.Write(panelText, right - TLayout::Width(panelText.font, ibanLine), Mm(29.5), ibanLine);

    // The body flow starts 44 mm down, 10 mm under the 34 mm panel.
    TFlow f(w.layout, Mm(22), right, Mm(44), kPageHeight - Mm(22));
    f.Paragraph(body,
                {u"Изх. № ", w.Decoy("file number", u"CR-"_s + DecoyDigits(r, 6)),
                 u" / "_s + NumericDate(today) + u" г."},
                TAlign::Right, 0, Pt(12));
    // The first two lines are printed below, so MakeAddressLines must return at least two.
    const QStringList address = MakeAddressLines(r);
    // The item's text is the whole address joined with a comma.
    const TPiece addressItem = w.Item("address", address.join(u", "_s));
    f.Paragraph(body, {u"До"}, TAlign::Left, 0, 0);
    f.Paragraph(body, {G(customer, u"г-н ", u"г-жа "), w.Item("person", customer.FullName())},
                TAlign::Left, 0, 0);
    // The address's two lines are one item with a box on each line.
    f.Paragraph(body, {TPiece(address[0], addressItem.mark), u","}, TAlign::Left, 0, 0);
    f.Paragraph(body, {TPiece(address[1], addressItem.mark)}, TAlign::Left, 0, Pt(16));
    f.Paragraph(Style(sans, 10, true), {u"Относно: подновяване на дебитна карта"}, TAlign::Left, 0,
                Pt(10));
    f.Paragraph(body,
                {G(customer, u"Уважаеми господин ", u"Уважаема госпожо "),
                 w.Item("person", customer.family), u","},
                TAlign::Left, 0, Pt(8));
    // The card expires on the last day of next month: 15 Jan 2024 gives 1 Jan, then 1 Mar after
    // two months, then 29 Feb after subtracting a day.
    const QDate expires = QDate(today.year(), today.month(), 1).addMonths(2).addDays(-1);
    f.Paragraph(body,
                {u"Уведомяваме Ви, че срокът на валидност на дебитна карта Visa Classic № ",
                 w.Item("card", GroupByFour(MakeCard(r))),
                 u", издадена към разплащателна сметка с IBAN ", w.Item("iban", iban),
                 u", изтича на "_s + NumericDate(expires) +
                     u" г. Новата карта ще бъде изпратена във финансовия център, в който е "
                     u"открита сметката, а когато е готова, ще получите съобщение на "
                     u"регистрирания от Вас телефон ",
                 w.Item("phone", MakeMobile(r)), u"."},
                TAlign::Justify, Mm(8), Pt(6));
    // The cardholder name in Latin capitals is one more item for the same person.
    f.Paragraph(body,
                {u"Името на картодържателя ще бъде изписано на картата така: ",
                 w.Item("person", Latin(customer.given + u' ' + customer.family).toUpper()),
                 u". Ако желаете промяна, моля, уведомете ни до "_s +
                     NumericDate(expires.addDays(-20)) + u" г."},
                TAlign::Justify, Mm(8), Pt(6));
    f.Paragraph(body,
                {u"Картата се получава лично срещу документ за самоличност. Не съобщавайте ПИН "
                 u"кода и данните на картата си на никого, включително на служители на банката."},
                TAlign::Justify, Mm(8), Pt(16));
    f.Paragraph(body, {u"С уважение,"}, TAlign::Left, 0, Pt(6));
    f.Paragraph(body, {w.Item("person", officer.ShortName())}, TAlign::Left, 0, 0);
    f.Paragraph(body, {u"Ръководител, Финансов център „Сердика“"}, TAlign::Left, 0, 0);

    // The footer: the bank's registered data in small grey letters.
    const TStyle footer = Style(sans, 7.5, false, false, QColor(100, 100, 100));
    // A separate flow pinned 24 mm above the page bottom, with its rule 4 pt above, however far
    // the body reached.
    TFlow bottom(w.layout, Mm(22), right, kPageHeight - Mm(24), kPageHeight);
    w.layout.Line(QLineF(Mm(22), bottom.y - Pt(4), right, bottom.y - Pt(4)), QColor(150, 150, 150),
                  Pt(0.5));
    // The bank's EIK is an item and its registered address a decoy.
    bottom.Paragraph(
        footer,
        {bank.name + u" АД, ЕИК ", w.Item("eik", MakeEik(r)), u", седалище и адрес на управление: ",
         w.Decoy("registered address", MakeRegisteredAddress(r)), u", BIC "_s + bank.bic},
        TAlign::Centre, 0, 0);
}

// ---- E-mail printout ----

void Email(TWriter& w) {
    TRandom& r = w.random;
    const QString sans = u"Nimbus Sans"_s;
    const TStyle body = Style(sans, 10, false, false, kInk, 1.3);
    const TStyle bold = Style(sans, 10, true, false, kInk, 1.3);
    const TStyle grey = Style(sans, 9, false, false, QColor(95, 95, 95));
    const TStyle quoted = Style(sans, 10, false, false, QColor(70, 70, 70), 1.3);
    // Narrow margins of 15 mm at the sides, 10 mm top and 12 mm bottom.
    TFlow f(w.layout, Mm(15), kPageWidth - Mm(15), Mm(10), kPageHeight - Mm(12));

    const TPerson sender = w.Person();
    const TPerson recipient = w.Person();
    const TPerson copy = w.Person();
    const TPerson driver = w.Person(1);
    const TPerson colleague = w.Person();
    const TCompany company = w.Company();
    // The sender's address uses a Cyrillic domain.
    const QString senderMail = sender.MailLocal(r) + u"@пример.бг"_s;
    const QString recipientMail = recipient.MailLocal(r) + r.Pick({u"@abv.bg", u"@gmail.com"});
    const QString copyMail = copy.MailLocal(r) + r.Pick({u"@mail.bg", u"@yahoo.com"});
    const QDate sent = w.Day({2024, 1, 3}, {2024, 6, 28});
    const QString contract = u"%1-%2"_s.arg(sent.year()).arg(r.Between(100, 999));
    // The hour is 8 to 17 without padding and the minutes 10 to 59, so they always have two
    // digits.
    const QString time = u"%1:%2"_s.arg(r.Between(8, 17)).arg(r.Between(10, 59));

    // The browser's header line and the mail service's heading.
    const double top = f.y;
    // The browser's print header holds a date up to three days after sending and a time of 16:4
    // followed by one digit.
    w.layout.Write(grey, f.Left(), TFlow::Baseline(grey, top),
                   {NumericDate(sent.addDays(r.Between(0, 3))) + u", 16:4"_s + r.Digit()});
    f.Paragraph(grey, {u"Gmail – Договор № "_s + contract}, TAlign::Centre, 0, Pt(8));
    // The service heading and the recipient's account share one baseline, with the account
    // right-aligned; f.y is then set past the heading by hand, since Write does not move the flow.
    const double heading = f.y;
    w.layout.Write(Style(sans, 17, true, false, QColor(200, 60, 50)), f.Left(),
                   TFlow::Baseline(Style(sans, 17, true), heading), {u"Gmail"});
    const TPieces account = {w.Item("person", recipient.ShortName()), u" <",
                             w.Item("email", recipientMail), u">"};
    w.layout.Write(body, f.Right() - TLayout::Width(body.font, account),
                   TFlow::Baseline(Style(sans, 17, true), heading), account);
    f.y = heading + TFlow::LineHeight(Style(sans, 17, true)) + Pt(4);
    w.layout.Line(QLineF(f.Left(), f.y, f.Right(), f.y), QColor(120, 120, 120), Pt(0.7));
    f.Space(Pt(8));
    f.Paragraph(
        Style(sans, 13, true),
        {u"Договор № ", w.Decoy("contract number", contract), u" за доставка на офис техника"},
        TAlign::Left, 0, 0);
    f.Paragraph(grey, {u"1 съобщение"}, TAlign::Left, 0, Pt(4));
    w.layout.Line(QLineF(f.Left(), f.y, f.Right(), f.y), QColor(120, 120, 120), Pt(0.7));
    f.Space(Pt(8));

    const double from = f.y;
    // The sender's name in Latin letters and the address are items; the date and time go
    // right-aligned on the same baseline.
    f.Paragraph(
        bold,
        {w.Item("person", Latin(sender.ShortName())), u" <", w.Item("email", senderMail), u">"},
        TAlign::Left, 0, 0);
    w.layout.Write(body, f.Right() - TLayout::Width(body.font, {WordDate(sent) + u" г., " + time}),
                   TFlow::Baseline(bold, from), {WordDate(sent) + u" г., " + time});
    f.Paragraph(grey,
                {u"До: ", w.Item("person", recipient.ShortName()), u" <",
                 w.Item("email", recipientMail), u">"},
                TAlign::Left, 0, 0);
    f.Paragraph(grey,
                {u"Копие: ", w.Item("person", Latin(copy.ShortName())), u" <",
                 w.Item("email", copyMail), u">"},
                TAlign::Left, 0, Pt(12));

    f.Paragraph(body,
                {G(recipient, u"Здравейте, г-н ", u"Здравейте, г-жо "),
                 w.Item("person", recipient.family), u","},
                TAlign::Left, 0, Pt(6));
    // The invoice number is a decoy, while the plate, the driver's name and the phone are items.
    f.Paragraph(
        body,
        {u"Изпращам Ви подписания договор № "_s + contract + u" от " + NumericDate(sent) +
             u" г. и фактура № ",
         w.Decoy("invoice number", DecoyDigits(r, 10, 4)),
         u". Доставката ще бъде извършена на "_s + NumericDate(sent.addDays(r.Between(2, 9))) +
             u" г. с товарен автомобил с рег. № ",
         w.Item("plate", MakePlate(r, false)), u", шофьор ", w.Item("person", driver.ShortName()),
         u", тел. ", w.Item("phone", MakeMobile(r)), u"."},
        TAlign::Left, 0, Pt(6));
    f.Paragraph(body,
                {u"Моля, потвърдете получаването. Ако плащането е с карта, не изпращайте данните "
                 u"ѝ по електронна поща – ще Ви се обадим от офиса."},
                TAlign::Left, 0, Pt(10));
    f.Paragraph(body, {u"Поздрави,"}, TAlign::Left, 0, 0);
    f.Paragraph(body, {w.Item("person", sender.ShortName())}, TAlign::Left, 0, 0);
    f.Paragraph(body, {u"Мениджър продажби"}, TAlign::Left, 0, 0);
    f.Paragraph(body, {company.name}, TAlign::Left, 0, 0);
    f.Paragraph(body, {u"тел.: ", w.Item("phone", MakeMobile(r, 1))}, TAlign::Left, 0, 0);
    f.Paragraph(body, {w.Item("email", senderMail)}, TAlign::Left, 0, Pt(12));

    // The quoted message is dated the day before sending, at a fixed 16:05.
    f.Paragraph(quoted,
                {u"На "_s + NumericDate(sent.addDays(-1)) + u" в 16:05 ",
                 w.Item("person", recipient.ShortName()), u" <", w.Item("email", recipientMail),
                 u"> написа:"},
                TAlign::Left, 0, Pt(4));
    f.Paragraph(
        quoted,
        {u"> Здравейте, ", G(sender, u"г-н ", u"г-жо "), w.Item("person", sender.family), u","},
        TAlign::Left, 0, 0);
    f.Paragraph(quoted,
                {u"> Моля, изпратете ни договора и фактурата. Стоката ще приеме "_s +
                     G(colleague, u"колегата ми ", u"колежката ми "),
                 w.Item("person", colleague.ShortName()), u", л. к. № ",
                 w.Item("idcard", MakeIdCardNumber(r, r.Chance(0.5))), u"."},
                TAlign::Left, 0, 0);
    f.Paragraph(quoted, {u"> Поздрави,"}, TAlign::Left, 0, 0);
    // The recipient signs with the given name alone, also an item.
    f.Paragraph(quoted, {u"> ", w.Item("person", recipient.given)}, TAlign::Left, 0, 0);

    // The address of the printed page, at the foot.
    TFlow foot(w.layout, Mm(15), kPageWidth - Mm(15), kPageHeight - Mm(12), kPageHeight);
    // Ten random hexadecimal digits for the URL's ik parameter.
    QString hex;
    for (int k = 0; k < 10; ++k)
        hex += QString::number(r.Below(16), 16);
    // The footer flow is pinned 12 mm from the bottom; the thread number in the URL is a decoy.
    foot.Paragraph(grey,
                   {u"https://mail.google.com/mail/u/0/?ik="_s + hex +
                        u"&view=pt&search=all&permthid=thread-f:",
                    w.Decoy("message number", DecoyDigits(r, 19)), u" 1/1"},
                   TAlign::Left, 0, 0);
}

// ---- Payroll ----

void Payroll(TWriter& w) {
    TRandom& r = w.random;
    const QString narrow = u"Nimbus Sans Narrow"_s;
    const TStyle text = Style(narrow, 9);
    const TStyle cell = Style(narrow, 8.5, false, false, kInk, 1.15);
    const TStyle head = Style(narrow, 8.5, true, false, kInk, 1.15);
    TFlow f(w.layout, Mm(15), kPageWidth - Mm(15), Mm(18), kPageHeight - Mm(18));
    const TCompany company = w.Company();
    // The month is 1 to 12 and the year 2023 or 2024 at even odds.
    const int month = r.Between(1, 12);
    const int year = r.Chance(0.5) ? 2023 : 2024;

    f.Paragraph(Style(narrow, 11, true), {company.name + u", ЕИК ", w.Item("eik", company.eik)},
                TAlign::Left, 0, 0);
    f.Paragraph(text, {w.Decoy("registered address", company.seat)}, TAlign::Left, 0, Pt(14));
    Line(f, Style(narrow, 14, true), {u"ВЕДОМОСТ"}, TAlign::Centre);
    Line(f, text,
         {u"за изплатени трудови възнаграждения за месец "_s + MonthName(month) + u' ' +
          QString::number(year) + u" г."},
         TAlign::Centre, Pt(10));

    std::vector<std::vector<TPieces>> rows;
    double gross = 0;
    double held = 0;
    // 12 to 16 employees, each a new person; every name, EGN and IBAN is an item, and each IBAN
    // comes from its own random bank.
    const int count = r.Between(12, 16);
    for (int k = 0; k < count; ++k) {
        const TPerson person = w.Person();
        // Gross pay in leva with random stotinki.
        const double pay = r.Between(1000, 4800) + r.Between(0, 99) / 100.0;
        // The deduction is 22.78 per cent rounded to stotinki: 1000.00 gives round(22780) / 100 =
        // 227.80.
        const double deduction = std::round(pay * 22.78) / 100;
        gross += pay;
        held += deduction;
        // About a quarter of the names are upper-cased, so the search meets both casings.
        const QString name = r.Chance(0.25) ? person.FullName().toUpper() : person.FullName();
        rows.push_back({{QString::number(k + 1)},
                        {w.Item("person", name)},
                        {w.Item("egn", person.egn)},
                        {w.Item("iban", GroupByFour(MakeIban(r, MakeBank(r).code)))},
                        {Amount(pay)},
                        {Amount(deduction)},
                        {Amount(pay - deduction)}});
    }
    // The totals row leaves the number, EGN and IBAN cells empty; only the net total is a decoy.
    rows.push_back({{},
                    {u"Общо"},
                    {},
                    {},
                    {Amount(gross)},
                    {Amount(held)},
                    {w.Decoy("amount", Amount(gross - held))}});
    // Seven columns whose widths add up to 180 mm.
    const std::vector<TFlow::TColumn> columns = {{Mm(7), TAlign::Centre},
                                                 {Mm(50)},
                                                 {Mm(21)},
                                                 {Mm(44)},
                                                 {Mm(18), TAlign::Right},
                                                 {Mm(18), TAlign::Right},
                                                 {Mm(22), TAlign::Right}};
    f.Table(columns,
            {{u"№"},
             {u"Име, презиме, фамилия"},
             {u"ЕГН"},
             {u"IBAN"},
             {u"Брутно, лв."},
             {u"Удръжки, лв."},
             {u"За получаване, лв."}},
            rows, head, cell, Pt(2.5));
    // Space and room before the signatures, which are written at a fixed y and do not move the
    // flow.
    f.Space(Mm(14));
    f.Room(3 * TFlow::LineHeight(text));
    const double signatures = f.y;
    // The person who drew up the list is drawn after all the employees; the manager comes from the
    // company.
    Signature(f, w.layout, text, f.Left(), u"Съставил:"_s,
              w.Item("person", w.Person().ShortName()));
    f.y = signatures;
    Signature(f, w.layout, text, f.Left() + Mm(95), u"Управител:"_s,
              w.Item("person", company.manager.ShortName()));
}

} // namespace

TLayout LayOutDocument(TDocumentKind document, std::uint64_t seed) {
    // The writer seed is seed * 7 + kind + 1, so seed s covers 7s + 1 to 7s + 7 and no two kinds
    // or seeds share one. Seed 1 with Invoice (1) gives 9; seed 0 with CourtAct gives 1.
    TWriter writer(seed * 7 + std::uint64_t(document) + 1);
    switch (document) {
    case TDocumentKind::CourtAct:
        CourtAct(writer);
        break;
    case TDocumentKind::Invoice:
        Invoice(writer);
        break;
    case TDocumentKind::Contract:
        Contract(writer);
        break;
    case TDocumentKind::Form:
        Form(writer);
        break;
    case TDocumentKind::BankLetter:
        BankLetter(writer);
        break;
    case TDocumentKind::Email:
        Email(writer);
        break;
    case TDocumentKind::Payroll:
        Payroll(writer);
        break;
    }
    // The layout is moved out of the writer, which is then discarded.
    return std::move(writer.layout);
}

} // namespace inkveil::corpus
