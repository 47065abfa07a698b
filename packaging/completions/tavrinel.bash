# bash completion for tavrinel

_tavrinel() {
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            collect | export | status | merge | settings | help)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --config | --db | --domains | --rows | --keywords | --cookie-file | --save-cookies | \
            --proxies)
            _filedir
            return
            ;;
        --profile)
            COMPREPLY=($(compgen -W 'current classic' -- "$cur"))
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W 'gbk utf-8' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'text csv' -- "$cur"))
            return
            ;;
        --db-sync)
            COMPREPLY=($(compgen -W 'full normal' -- "$cur"))
            return
            ;;
        --template | --site-root | --user-agent | --delay | --cooldown | --retries | --proxy | \
            --parallel | --pages | --cookie | --keyword | --max-wait | --per-page | --time-range | \
            --site | --split-time | --db-wait | --into)
            return
            ;;
    esac

    local common='--config --no-config --help --version'
    local engine='--template --site-root --demo --profile --user-agent'
    local setting='--db --no-db --db-sync --delay --cooldown --retries --proxy --cookie-file
        --parallel --per-page --time-range --site --split-time'
    local options
    case $command in
        collect)
            options="$common $engine $setting --keywords --pages --domains --rows --encoding
                --jsonl --quiet --keyword-column --resume --cookie --save-cookies --proxies
                --max-wait --db-wait"
            ;;
        export)
            options="$common --db --domains --rows --encoding --format --keyword"
            ;;
        status)
            options="$common --db --jsonl"
            ;;
        merge)
            # After --into URL come the SQLite files to load.
            if [[ $cur != -* ]]; then
                _filedir
                return
            fi
            options="$common --into"
            ;;
        settings)
            options="$common $engine $setting"
            ;;
        help)
            COMPREPLY=($(compgen -W 'collect export status merge settings help' -- "$cur"))
            return
            ;;
        *)
            if [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -W 'collect export status merge settings help' -- "$cur"))
                return
            fi
            options="$common $engine"
            ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
} &&
    complete -F _tavrinel tavrinel
