/*
 * Reads and writes bookmark pages in the nested-list HTML format. Parsing first takes non-UTF-8
 * bytes as Latin-1 and strips the text down to bookmark tags with a bounded list depth. It then
 * runs gumbo with an allocator that records every block, so the whole tree is freed in one sweep
 * when TrackedMemory goes out of scope. An explicit stack walks the document in pre-order, turning
 * <H3> headings into folder nodes and <A> links into link nodes appended to a flat vector, each
 * naming its parent by index. Writing rebuilds child lists from those indexes and emits them with
 * another explicit stack, so neither direction recurses.
 */
#include "components/bookmarks/BookmarkFile.h"

#include "platform/Files.h"

#include <QFile>
#include <QStringDecoder>
#include <cctype>
#include <cstdlib>
#include <gumbo.h>
#include <unordered_set>

namespace bookmarks {

// Counts over all nodes; the root is a folder, so starting at index 0 adds nothing.
int TBookmarkTree::Links() const {
    int n = 0;
    for (const TBookmarkNode& node : Nodes)
        n += node.Type == TBookmarkNode::Link;
    return n;
}

// Starts at 1 to leave out the root folder at index 0.
int TBookmarkTree::Folders() const {
    int n = 0;
    for (size_t i = 1; i < Nodes.size(); ++i)
        n += Nodes[i].Type == TBookmarkNode::Folder;
    return n;
}

namespace {

// gumbo frees its tree recursively, which a deeply nested file turns into a stack
// overflow. Every block gumbo takes is recorded here instead and released in one sweep.
struct TrackedMemory {
    std::unordered_set<void*> blocks;
    ~TrackedMemory() {
        for (void* p : blocks)
            std::free(p);
    }
    static void* allocate(void* self, size_t size) {
        // A zero-byte request still gets a real one-byte block, so every non-null pointer handed
        // out can be tracked and freed.
        void* p = std::malloc(size ? size : 1);
        if (p)
            static_cast<TrackedMemory*>(self)->blocks.insert(p);
        return p;
    }
    static void release(void* self, void* p) {
        // Only blocks still in the set are freed. A block gumbo releases early is therefore not
        // freed again by the destructor, and unknown pointers are ignored.
        if (p && static_cast<TrackedMemory*>(self)->blocks.erase(p))
            std::free(p);
    }
};

bool isElement(const GumboNode* n, GumboTag tag) { return n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == tag; }

const GumboVector* childrenOf(const GumboNode* n) {
    if (n->type == GUMBO_NODE_ELEMENT)
        return &n->v.element.children;
    if (n->type == GUMBO_NODE_DOCUMENT)
        return &n->v.document.children;
    return nullptr;
}

// All text below n, white space runs folded to one blank, at most limit characters.
QString textOf(const GumboNode* root, int limit, bool stopAtLists = false) {
    QString out;
    // Children are pushed in reverse, so the first child is popped first and text comes out in
    // document order. The loop stops once limit characters are gathered, so a huge subtree is not
    // read whole.
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty() && out.size() < limit) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            out += QString::fromUtf8(n->v.text.text);
            continue;
        }
        // With stopAtLists a <DD> description leaves out a nested list and its entries. The root
        // itself is always entered, even when it is such an element.
        if (stopAtLists && n != root && (isElement(n, GUMBO_TAG_DL) || isElement(n, GUMBO_TAG_DT)))
            continue;
        if (const GumboVector* kids = childrenOf(n))
            for (unsigned i = kids->length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(kids->data[i]));
    }
    // The cut follows the folding because folding whitespace can shorten text that was gathered
    // past the limit.
    return out.simplified().left(limit);
}

// Keeps only the tags a bookmark file is made of, and <DL> lists no deeper than
// MaxBookmarkListDepth (deeper lists are merged into the deepest one kept). What the
// HTML parser then gets has a bounded nesting depth and no formatting elements, so its
// work stays proportional to the text however the file is nested.
QByteArray reduceTags(const QByteArray& in) {
    // Any other tag is replaced by one blank, so the words on either side of it stay apart.
    static const QByteArrayList allowed = {"a", "dl", "dt", "dd", "h1", "h3", "p", "title", "meta",
                                           "html", "head", "body", "br", "hr"};
    QByteArray out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    int dlDepth = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = in.indexOf('<', i);
        if (lt < 0) {
            out += in.mid(i);
            break;
        }
        out += in.mid(i, lt - i);
        i = lt;
        // A comment is copied unchanged so that tags inside it are not counted. An unterminated
        // comment runs to the end of the input.
        if (in.mid(i, 4) == "<!--") {
            const qsizetype close = in.indexOf("-->", i + 4);
            const qsizetype end = close < 0 ? n : close + 3;
            out += in.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype k = i + 1;
        const bool closing = k < n && in[k] == '/';
        if (closing)
            ++k;
        const qsizetype nameStart = k;
        while (k < n && std::isalnum(static_cast<unsigned char>(in[k])))
            ++k;
        // No letters or digits follow "<" or "</", so the character is copied on its own and the
        // scan resumes right after it.
        if (k == nameStart) { // "<!DOCTYPE", a lone "<": left to the parser
            out += '<';
            ++i;
            continue;
        }
        const QByteArray name = in.mid(nameStart, k - nameStart).toLower();
        qsizetype e = k;
        char quote = 0;
        // A ">" inside a quoted attribute value does not end the tag. An unterminated quote makes
        // the tag run to the end of the input.
        for (; e < n; ++e) {
            const char ch = in[e];
            if (quote) {
                if (ch == quote)
                    quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                break;
            }
        }
        const qsizetype end = e < n ? e + 1 : n;
        bool keep = allowed.contains(name);
        // dlDepth counts opened minus closed lists. With MaxBookmarkListDepth 64, the 65th nested
        // <DL> is dropped, and so is its matching close, which is seen while dlDepth is still 65.
        // Its entries therefore land in the 64th list, whose own close at depth 64 is kept.
        if (keep && name == "dl") {
            if (closing) {
                keep = dlDepth <= MaxBookmarkListDepth;
                // Stray closing tags cannot drive the depth below zero.
                dlDepth = qMax(0, dlDepth - 1);
            } else {
                keep = ++dlDepth <= MaxBookmarkListDepth;
            }
        }
        if (keep)
            out += in.mid(i, end - i);
        else
            out += ' ';
        i = end;
    }
    return out;
}

QByteArray asUtf8(const QByteArray& raw) {
    // Decoding only checks whether the bytes are valid UTF-8; valid input is returned as the same
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return raw;
    // Latin-1 maps each byte to one character, so any byte sequence converts.
    return QString::fromLatin1(raw).toUtf8();
}

} // namespace

TBookmarkParse ParseBookmarkFile(const QByteArray& raw) {
    // The size is checked before any conversion or parsing work.
    if (raw.size() > MaxBookmarkFileBytes)
        throw EBookmarkFile(QStringLiteral("The bookmark file is larger than %1 MB.").arg(MaxBookmarkFileBytes >> 20));
    const QByteArray html = reduceTags(asUtf8(raw));

    TrackedMemory memory;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &TrackedMemory::allocate;
    options.deallocator = &TrackedMemory::release;
    options.userdata = &memory;
    // Every block of output belongs to memory and is released when this function returns, after
    // the walk below has finished with it.
    GumboOutput* output = gumbo_parse_with_options(&options, html.constData(), size_t(html.size()));
    // The output is freed with `memory`; gumbo_destroy_output would recurse.

    TBookmarkParse result;
    std::vector<TBookmarkNode>& nodes = result.Tree.Nodes;
    // The root sits at index 0 with Parent -1 and Depth 0, so add can always read a parent's
    // Depth.
    nodes.push_back({TBookmarkNode::Folder, QString(), QString(), QString(), -1, 0});

    // Pre-order walk; each frame carries the folder that the innermost enclosing <DL>
    // belongs to. A <DL> belongs to the folder of the <H3> just before it.
    struct Frame {
        const GumboNode* node;
        int folder;
        bool inDescription; // inside a <DD>: its links are part of the text
    };
    std::vector<Frame> stack{{output->document, 0, false}};
    // A link between an <H3> and the next <DL> clears this, so that list then keeps the enclosing
    // folder.
    int pendingFolder = -1; // an <H3> whose <DL> has not come yet
    int lastEntry = -1;     // the entry a <DD> describes
    auto add = [&](TBookmarkNode node) {
        // The check runs before the push. For example, with 50000 the vector can hold the root
        // plus 50000 entries, and the next add throws.
        if (int(nodes.size()) > MaxBookmarkEntries)
            throw EBookmarkFile(QStringLiteral("The bookmark file holds more than %1 entries.").arg(MaxBookmarkEntries));
        // Parent is always an index already in nodes, so its Depth is known.
        node.Depth = nodes[size_t(node.Parent)].Depth + 1;
        nodes.push_back(std::move(node));
        return int(nodes.size()) - 1;
    };
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        const GumboNode* n = f.node;
        int folder = f.folder;
        bool descend = true;
        bool inDescription = f.inDescription;
        if (isElement(n, GUMBO_TAG_DL)) {
            inDescription = false; // a folder's list that a browser put inside its <DD>
            // A <DL> right after an <H3> takes that folder as the parent of its entries; any other
            // <DL> keeps the enclosing folder.
            if (pendingFolder >= 0)
                folder = pendingFolder;
            pendingFolder = -1;
        } else if (isElement(n, GUMBO_TAG_H3)) {
            TBookmarkNode node;
            node.Type = TBookmarkNode::Folder;
            node.Title = textOf(n, MaxBookmarkTitleChars);
            node.Parent = folder;
            // The heading's text was already read by textOf, so its children are not walked as
            // entries.
            pendingFolder = lastEntry = add(std::move(node));
            descend = false;
        } else if (isElement(n, GUMBO_TAG_A) && !inDescription) {
            pendingFolder = -1;
            const GumboAttribute* href = gumbo_get_attribute(&n->v.element.attributes, "href");
            const QString url = href ? QString::fromUtf8(href->value).trimmed() : QString();
            // A missing, blank or overlong href counts as skipped. lastEntry is reset so that a
            // following <DD> describes nothing.
            if (url.isEmpty() || url.size() > MaxBookmarkUrlChars) {
                ++result.Skipped;
                lastEntry = -1;
            } else {
                TBookmarkNode node;
                node.Type = TBookmarkNode::Link;
                node.Title = textOf(n, MaxBookmarkTitleChars);
                node.Url = url;
                node.Parent = folder;
                lastEntry = add(std::move(node));
            }
            descend = false;
        } else if (isElement(n, GUMBO_TAG_DD)) {
            // Only the first <DD> after an entry sets its description. The text stops at nested
            // lists so that child entries do not become part of it.
            if (lastEntry >= 0 && nodes[size_t(lastEntry)].Description.isEmpty())
                nodes[size_t(lastEntry)].Description = textOf(n, 4096, true);
            // Links inside a description are part of its text, not bookmarks.
            inDescription = true;
        }
        if (!descend)
            continue;
        if (const GumboVector* kids = childrenOf(n))
            for (unsigned i = kids->length; i-- > 0;)
                stack.push_back({static_cast<const GumboNode*>(kids->data[i]), folder, inDescription});
    }
    return result;
}

TBookmarkParse ReadBookmarkFile(const QString& path) {
    QFile file(path);
    // Checks the size before reading the whole file; ParseBookmarkFile checks the bytes again.
    if (file.exists() && file.size() > MaxBookmarkFileBytes)
        throw EBookmarkFile(QStringLiteral("The bookmark file is larger than %1 MB.").arg(MaxBookmarkFileBytes >> 20));
    return ParseBookmarkFile(ReadWholeFile(path));
}

namespace {
QString escaped(const QString& s) {
    // Attribute and text escaping in one: & < > " and control characters dropped.
    QString clean;
    clean.reserve(s.size());
    // Drops characters below 0x20 and DEL; toHtmlEscaped then escapes &, <, > and the double
    // quote.
    for (QChar c : s)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            clean += c;
    return clean.toHtmlEscaped();
}
} // namespace

QByteArray WriteBookmarkFile(const TBookmarkTree& tree, const TBookmarkWriteOptions& options) {
    QString out;
    if (options.Doctype)
        out += QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n");
    if (!options.MadeWith.isEmpty())
        out += QStringLiteral("<!-- Made with ") + escaped(options.MadeWith).replace(QLatin1String("--"), QLatin1String("- -")) +
               QStringLiteral(" -->\n");
    out += QStringLiteral("\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
    out += QStringLiteral("<TITLE>") + escaped(options.Title) + QStringLiteral("</TITLE>\n");
    out += QStringLiteral("<H1>") + escaped(options.Title) + QStringLiteral("</H1>\n\n<DL><P>\n");

    std::vector<std::vector<int>> children(tree.Nodes.size());
    // Child lists come from the parent indexes. A node whose parent is not an earlier index is
    // left out with its subtree, so the output cannot loop.
    for (size_t i = 1; i < tree.Nodes.size(); ++i) {
        const int parent = tree.Nodes[i].Parent;
        if (parent >= 0 && size_t(parent) < i)
            children[size_t(parent)].push_back(int(i));
    }
    struct Frame {
        int folder;
        size_t next;
        int level;
    };
    std::vector<Frame> stack;
    // The root's frame has level 1, so its entries get four spaces and an empty tree writes only
    // the outer list.
    if (!tree.Nodes.empty())
        stack.push_back({0, 0, 1});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const QString indent(4 * f.level, QLatin1Char(' '));
        // When a folder has no more children its frame is popped and its list closed. The root's
        // list is closed after the loop instead.
        if (f.next >= children[size_t(f.folder)].size()) {
            const int level = f.level;
            stack.pop_back();
            if (!stack.empty())
                out += QString(4 * (level - 1), QLatin1Char(' ')) + QStringLiteral("</DL><P>\n");
            continue;
        }
        // For example, a folder among the root's entries writes its <H3> and <DL> with four
        // spaces. Its entries get eight, and its closing </DL> gets four again, computed from
        // level - 1 of its own frame.
        const int index = children[size_t(f.folder)][f.next++];
        const TBookmarkNode& node = tree.Nodes[size_t(index)];
        if (node.Type == TBookmarkNode::Link) {
            out += indent + QStringLiteral("<DT><A HREF=\"") + escaped(node.Url) + QStringLiteral("\">") + escaped(node.Title) +
                   QStringLiteral("</A><BR>\n");
        } else {
            out += indent + QStringLiteral("<DT><H3>") + escaped(node.Title) + QStringLiteral("</H3>\n");
            out += indent + QStringLiteral("<DL><P>\n");
            const int level = f.level + 1; // f may move when the stack grows
            stack.push_back({index, 0, level});
        }
    }
    // Closes the root list opened in the header.
    out += QStringLiteral("\n</DL><P>\n");
    return out.toUtf8();
}

} // namespace bookmarks
