#pragma once

#include <QDebug>
#include <QLibrary>
#include <QString>

// A platform library that the program loads at run time instead of linking,
// so that it starts, and can say what is missing, on a PC without it.
// Subclasses declare one BoundFunction per entry point, resolve them all in
// resolveFunctions() and wrap each one with call(). A wrapper whose function
// did not resolve logs so and answers the function's failure value without
// calling anything.
//
// A binding may name a fallback: a library of the same interface that serves
// only when the named one cannot be loaded (for example one shipped with the
// program, which must never shadow one the user installed).
class RuntimeLibrary
{
public:
    // The line that names the file which serves: the library's name as given,
    // then the file's full path.
    static constexpr char LoadedFromLine[] = "Library \"%1\" loaded from %2";

    // purpose says what the library is, for the log ("VISA").
    RuntimeLibrary(const QString &purpose, const QString &libraryName,
                   const QString &fallbackName = QString());
    virtual ~RuntimeLibrary();
    RuntimeLibrary(const RuntimeLibrary &) = delete;
    RuntimeLibrary &operator=(const RuntimeLibrary &) = delete;

    // True once the library, or else its fallback, is loaded. The first
    // success logs the full path of the file that serves and resolves the
    // entry points; later calls answer at once and log nothing. Each failed
    // attempt logs the loader's error, and a warning for each file of that
    // name built for another machine than this program, and is tried again
    // on the next call; a fallback that serves is logged.
    bool load();

    // The file that serves once load() succeeded, as the loader was given
    // it; empty before.
    QString loadedFileName() const;
    // True when the fallback serves.
    bool fallbackServes() const;

protected:
    template <typename Fn>
    struct ResultOf;
    template <typename Result, typename... Args>
    struct ResultOf<Result (*)(Args...)>
    {
        using Type = Result;
    };
#if defined(_WIN32) && !defined(_WIN64)
    template <typename Result, typename... Args>
    struct ResultOf<Result(__stdcall *)(Args...)>
    {
        using Type = Result;
    };
#endif

    // One exported function: its name, what its wrapper answers while it is
    // not resolved, and, once resolved, its address.
    template <typename Fn, typename Result = typename ResultOf<Fn>::Type>
    struct BoundFunction
    {
        const char *name;
        Result failure;
        Fn pointer = nullptr;
        Result fail() const { return failure; }
    };
    template <typename Fn>
    struct BoundFunction<Fn, void>
    {
        const char *name;
        Fn pointer = nullptr;
        void fail() const {}
    };

    virtual void resolveFunctions() = 0;

    template <typename Fn, typename Result>
    void resolve(BoundFunction<Fn, Result> &function)
    {
        function.pointer = reinterpret_cast<Fn>(m_library->resolve(function.name));
        if (!function.pointer)
            qDebug() << "Unable to resolve function" << function.name;
    }

    template <typename Bound, typename... Args>
    static auto call(const Bound &function, Args... args)
    {
        if (function.pointer)
            return function.pointer(args...);
        qDebug() << "Function" << function.name << "not resolved in library";
        return function.fail();
    }

private:
    bool loadFile(const QString &fileName);
    void warnOfOtherMachines(const QString &fileName) const;

    QString m_purpose;
    QString m_libraryName;
    QString m_fallbackName;
    // Created on the first load(); deleting it at exit leaves the library
    // mapped, as sessions may still be closed by other destructors.
    QLibrary *m_library = nullptr;
    bool m_loaded = false;
    bool m_fallbackServes = false;
};
